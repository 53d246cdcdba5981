// Fragment text of the Cindervale two-tone grade: the IMAG helper block (SETUP, input
// and colour helpers, finish) followed by the grade's main. It is written as a plain
// shader; the framework's composition renames its main and adds the common library.
#pragma once

namespace plugin {

extern const char* const kCindervaleFS;

}  // namespace plugin
