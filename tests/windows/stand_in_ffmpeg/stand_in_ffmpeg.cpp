// A stand-in for ffmpeg.exe in the Windows suite, where no real ffmpeg exists: it takes
// an encoding command line as ffgl-render gives it, reads the raw frames from its standard
// input, and writes to the output file (the last argument) every argument it received,
// one per line, an empty line, and then the frame bytes unchanged. The test reads back
// both halves: arguments with spaces and quotes arrive whole, and no byte is lost.
// Built by scripts/test-windows.sh with mingw-w64.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    _setmode(_fileno(stdin), _O_BINARY);
    FILE* out = std::fopen(argv[argc - 1], "wb");
    if (!out) return 1;
    for (int i = 1; i < argc; ++i) std::fprintf(out, "%s\n", argv[i]);
    std::fputc('\n', out);
    char buffer[65536];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0)
        if (std::fwrite(buffer, 1, n, out) != n) return 1;
    return std::fclose(out) == 0 ? 0 : 1;
}
