// Registration of the plugin with the FFGL layer: identifier "QC47", name
// "Qori Cindervale", an effect speaking API 2.1, version 1.0, with the graded test card
// as its thumbnail.
#include "ffgl/plugin_registration.h"
#include "plugin/cindervale_thumbnail.h"
#include "plugin/imag_cindervale.h"

#include <new>

namespace {

FFResult CreateCindervale(CFFGLPlugin** out) {
    if (!out) return FF_FAIL;
    *out = new (std::nothrow) IMAG_Cindervale();
    return *out ? FF_SUCCESS : FF_FAIL;
}

}  // namespace

namespace ffgl {

const PluginRegistration& RegisteredPlugin() {
    static const PluginRegistration registration = {
        PluginInfoStruct{2, 1, {'Q', 'C', '4', '7'}, "Qori Cindervale", FF_EFFECT},
        PluginExtendedInfoStruct{1, 0, "", "", 0, nullptr},
        &CreateCindervale,
        &plugin::CindervaleThumbnail,
    };
    return registration;
}

}  // namespace ffgl
