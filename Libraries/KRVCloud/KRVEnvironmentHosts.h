#pragma once

// The maker's hosts of each environment. The account host answers the sign-in (authorize,
// token, sign-in token) and the profile, the storage host takes uploads, the library host is
// the cloud library's REST interface and web pages, the redirect host makes the links of
// help tags, the assets host serves the stamp and theme store.
namespace KRVEnvironmentHosts {

struct Hosts {
    const char* account;
    const char* storage;
    const char* library;
    const char* redirect;
    const char* assets;
};

inline constexpr Hosts kLive{"https://account.korvane.com", "https://storage.korvane.com",
                             "https://library.korvane.com", "www.korvane.com",
                             "https://assets.korvane.com"};
inline constexpr Hosts kStage{"https://account.stage.korvane.com",
                              "https://storage.stage.korvane.com",
                              "https://library.stage.korvane.com", "www.stage.korvane.com",
                              "https://assets.stage.korvane.com"};
inline constexpr Hosts kDev{"https://account.dev.korvane.com", "https://storage.dev.korvane.com",
                            "https://library.dev.korvane.com", "www.dev.korvane.com",
                            "https://assets.dev.korvane.com"};

} // namespace KRVEnvironmentHosts
