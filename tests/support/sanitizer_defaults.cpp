// Sanitizer settings of every test binary, read by the runtimes at start-up,
// so a test run by hand fails the same way as under CTest.
extern "C" {

// strspn and strcspn are left unchecked: no code of ours calls them, and the
// toolkit's style-sheet parser calls them on the rest of each theme file at
// every token, whose strict check would cost a second at every start.
const char* __asan_default_options()
{
    return "detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:intercept_strspn=0";
}

const char* __ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}

// Allocations GTK and the libraries below it keep for the life of the process.
const char* __lsan_default_suppressions()
{
    return "leak:libgtk-3\nleak:libgdk-3\nleak:libglib-2.0\nleak:libgobject-2.0\nleak:libgio-2.0\n"
           "leak:libfontconfig\nleak:libpango\nleak:libcairo\nleak:libdbus\nleak:libatk\n"
           "leak:libatspi\nleak:libX11\nleak:libharfbuzz\nleak:libgdk_pixbuf\n";
}

}
