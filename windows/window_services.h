#pragma once

namespace qb::dialogs {
class Prompter;
}

namespace qb::windows {

// What a camera's windows need from the program: passed in, never looked up.
struct WindowServices {
    dialogs::Prompter& prompter;
};

} // namespace qb::windows
