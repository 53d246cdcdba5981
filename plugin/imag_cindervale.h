// IMAG_Cindervale: the two-tone colour grade this plugin is. Shadows go towards a cool
// blue-green, highlights towards a warm amber; the framework supplies everything else.
#pragma once

#include "framework/fx_base.h"

class IMAG_Cindervale : public FXBase {
public:
    IMAG_Cindervale();
    ~IMAG_Cindervale() override;
};
