// The leak checker's tracer crashes at exit in these window tests (it cannot
// stop a thread that is still ending), failing tests that passed. Address and
// undefined-behaviour checks stay on; the other test programs check leaks.
extern "C" int __lsan_is_turned_off() { return 1; }
