#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

// The words of the server's pages in one language. The reader's Accept-Language picks English,
// German or French; English when it names none of them.
struct PageTexts
{
    const char *code; // the page's lang
    const char *voiceMessage;
    const char *sender;      // %1: the sender's name
    const char *description; // %1: the sender's name, %2: the duration
    const char *download;
    const char *waveform;
    const char *noPlayer;
    const char *notFoundTitle;
    const char *notFound;
    const char *logIn;
    const char *userName;
    const char *password;
    const char *logOut;
    const char *logInToEdit;
    const char *recordingsOf; // %1: the account's shown name
    const char *noRecordings;
    const char *title;
    const char *setTitle;
    const char *shownName;
    const char *saveName;
    const char *wrongLogin;
    const char *tooManyLogins; // %1: seconds
    const char *staleLoginForm;
    const char *dateFormat; // %1 day, %2 month, %3 year, %4 time of day
    std::array<const char *, 12> months;
    const char *runBy; // %1: the operator's name

    // The texts for an Accept-Language header: the supported language of the highest weight.
    static const PageTexts &forAcceptLanguage(std::string_view header);
    static const PageTexts &english();

    // text with %1, %2 ... replaced by the values, in order.
    static std::string fill(std::string_view text, std::initializer_list<std::string_view> values);
    // A moment (milliseconds since 1970) as this language writes it, in UTC.
    std::string utcDate(std::int64_t milliseconds) const;
    // Seconds as m:ss, or h:mm:ss from an hour on.
    static std::string duration(std::uint32_t seconds);
};
