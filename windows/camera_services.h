#pragma once

namespace qb::core {
class Clock;
}
namespace qb::dialogs {
class Prompter;
}
namespace qb::media {
class LoginCache;
}

namespace qb::windows {

// What every camera window needs from the program: passed in, never looked up.
struct CameraServices {
    dialogs::Prompter& prompter;
    const core::Clock& clock;
    media::LoginCache* logins = nullptr; // shared by every live view; may be null in tests
};

} // namespace qb::windows
