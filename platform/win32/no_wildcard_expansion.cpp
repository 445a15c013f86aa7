// The mingw-w64 runtime can expand wildcards in the arguments before main,
// reading directories on the way, into the ANSI code page's argv. No program
// wants that: the converter takes its argument as given, the key probe
// ignores its arguments, and dotpack expands the UTF-16 command line's
// wildcards itself (wildcard_expansion.cpp).
// The runtime's start-up code asks for this variable, so linking the platform
// library is enough to bring it in.
extern "C" {
int _dowildcard = 0;  // NOLINT(bugprone-reserved-identifier): the runtime's own name
}
