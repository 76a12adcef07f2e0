#pragma once

namespace qb::dialogs {
class Prompter;
}
namespace qb::media {
class LoginCache;
}

namespace qb::windows {

// What a camera's windows need from the program: passed in, never looked up.
struct WindowServices {
    dialogs::Prompter& prompter;
    media::LoginCache* logins = nullptr; // shared by every live view; may be null in tests
};

} // namespace qb::windows
