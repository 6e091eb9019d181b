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
    const char *sentYou;    // %1: the sender's name
    const char *sentTitled; // %1: the sender's name, %2: the title
    const char *recording;  // the audio player's name
    const char *play;
    const char *pause;
    const char *position;
    const char *speed;
    const char *timeOf;         // %1: elapsed, %2: total
    const char *availableUntil; // %1: a moment
    const char *expiredTitle;
    const char *expired; // %1: a moment
    const char *runBy;   // %1: the operator's name
    const char *publicLink;
    const char *copyLink;
    const char *copied;
    const char *open;
    const char *remove;
    const char *removeQuestion;
    const char *removeForGood;
    const char *saved;
    const char *removed;
    const char *linkLives;
    const char *always;
    const char *forDays;   // %1: days
    const char *untilThen; // %1: a moment; the expiry set before
    const char *setExpiry;
    const char *expiredShort;
    const char *aboutSite; // the front door's description for search engines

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
