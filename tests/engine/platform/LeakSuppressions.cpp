// LeakSanitizer reads these when the window tests run under the sanitizer build: what the
// system's D-Bus client (pulled in by SDL) and the Mesa/llvmpipe GL driver keep for the life of
// the process. tools/lsan.supp holds the same list for running programs by hand.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n"
           "leak:swrast_dri.so\n"
           "leak:libgallium\n"
           "leak:libLLVM\n"
           "leak:libGLX_mesa.so\n"
           "leak:libX11.so\n";
}
