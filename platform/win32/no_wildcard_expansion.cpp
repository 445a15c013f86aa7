// The mingw-w64 runtime can expand wildcards in the arguments before main,
// reading directories on the way. Neither program wants that: the converter
// splits the command line itself and the key probe ignores its arguments.
// The runtime's start-up code asks for this variable, so linking the platform
// library is enough to bring it in.
extern "C" {
int _dowildcard = 0;  // NOLINT(bugprone-reserved-identifier): the runtime's own name
}
