#pragma once

#include "KwibbelStore.h"

#include <string>
#include <vector>

// The HTML pages of the server. Every value from the store or a request is escaped.
namespace KwibbelPages {

std::string escape(const std::string &text);

// Where the recording's bytes are, as a path on this server (not escaped).
std::string audioAddress(const KwibbelRecording &recording);

// One recording with its player and title: the public page of its link.
std::string recording(const KwibbelRecording &recording);

// The account's page opened on one recording (the application's preview window shows it): the
// player and, for its owner logged in with the session of csrfToken, the title editor; without
// a token a login form (with why the last login failed if it did) that leads back here.
std::string ownersRecording(const KwibbelRecording &recording, const std::string &csrfToken,
                            const std::string &failure = {});

// The login form that guards the account pages, with why the last login failed if it did; a
// good login leads to the account's page.
std::string login(const std::string &failure = {});

// An account's page: its recordings, each with a player and a title editor.
std::string account(const std::string &name, const std::vector<KwibbelRecording> &recordings,
                    const std::string &csrfToken);

} // namespace KwibbelPages
