// Registration of the plugin with the FFGL layer: identifier "QC47", name
// "Qori Cindervale", an effect speaking API 2.1, with the graded test card as its
// thumbnail. The record's version is the release's major and minor number (1.0 for
// release 1.0.0): it has no field for the third, patch number.
#include "ffgl/plugin_registration.h"
#include "qori_version.h"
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
        PluginExtendedInfoStruct{QORI_VERSION_MAJOR, QORI_VERSION_MINOR, "", "", 0, nullptr},
        &CreateCindervale,
        &plugin::CindervaleThumbnail,
    };
    return registration;
}

}  // namespace ffgl
