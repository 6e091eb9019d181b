/*
 * Holds the page words of three languages as compile-time tables and chooses one by weighing the
 * entries of an Accept-Language header. The choice goes through HeaderList::forEach, which hands
 * over the entries, then weightOf and languageOf, which turn each into a weight and a table. What
 * callers get is a reference to a constant with static lifetime, so it can be kept and read from
 * several threads without a lock. Texts with %1, %2 placeholders become sentences through fill,
 * which utcDate also uses for the date format of its own table.
 */
#include "PageTexts.h"

#include "HeaderList.h"
#include "UtcTime.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <ctime>

namespace {

// The values are matched to the members of PageTexts by position alone. Nearly all are plain
// strings, so two swapped lines still compile and show the wrong words, and one left out shifts
// those after it. A new text goes at the same place in the struct and in all three tables.
constexpr PageTexts kEnglish{
    "en",
    "Voice message",
    "From %1",
    "Voice message from %1, %2",
    "Download",
    "Waveform of the recording",
    "This browser cannot play the recording. Download it instead.",
    "Recording not found",
    "This recording was removed, or the link is wrong.",
    "Log in",
    "User name",
    "Password",
    "Log out",
    "Log in to change the title",
    "Recordings of %1",
    "No recordings yet.",
    "Title",
    "Set title",
    "Your name as recipients see it",
    "Save name",
    "Wrong user name or password.",
    "Too many failed logins. Try again in %1 s.",
    "The login form was out of date. Please log in again.",
    "%1 %2 %3, %4 UTC",
    {"January", "February", "March", "April", "May", "June", "July", "August", "September",
     "October", "November", "December"},
    "%1 sent you a voice message",
    "%1 sent you “%2”",
    "Recording",
    "Play",
    "Pause",
    "Position",
    "Speed",
    "%1 of %2",
    "Available until %1",
    "This recording has expired",
    "Its sender made it available until %1.",
    "Run by %1",
    "Public link",
    "Copy link",
    "Copied",
    "Open",
    "Remove",
    "Remove this recording for good? Its link stops working.",
    "Yes, remove",
    "Saved.",
    "Removed.",
    "Link works",
    "Always",
    "For %1 days",
    "Until %1",
    "Save",
    "Expired",
    "Voice messages shared through this Kwibbel server. Log in to manage yours.",
};

// Placeholders are numbered by meaning, not by place, so a translation may order them as its
// grammar needs. The date format here adds a full stop after the day: "%1. %2 %3, %4 UTC".
constexpr PageTexts kGerman{
    "de",
    "Sprachnachricht",
    "Von %1",
    "Sprachnachricht von %1, %2",
    "Herunterladen",
    "Wellenform der Aufnahme",
    "Dieser Browser kann die Aufnahme nicht abspielen. Laden Sie sie stattdessen herunter.",
    "Aufnahme nicht gefunden",
    "Diese Aufnahme wurde entfernt, oder der Link ist falsch.",
    "Anmelden",
    "Benutzername",
    "Passwort",
    "Abmelden",
    "Melden Sie sich an, um den Titel zu ändern",
    "Aufnahmen von %1",
    "Noch keine Aufnahmen.",
    "Titel",
    "Titel setzen",
    "Ihr Name, wie Empfänger ihn sehen",
    "Namen speichern",
    "Falscher Benutzername oder falsches Passwort.",
    "Zu viele fehlgeschlagene Anmeldungen. Versuchen Sie es in %1 s erneut.",
    "Das Anmeldeformular war veraltet. Bitte melden Sie sich erneut an.",
    "%1. %2 %3, %4 UTC",
    {"Januar", "Februar", "März", "April", "Mai", "Juni", "Juli", "August", "September", "Oktober",
     "November", "Dezember"},
    "%1 hat Ihnen eine Sprachnachricht geschickt",
    "%1 hat Ihnen „%2“ geschickt",
    "Aufnahme",
    "Abspielen",
    "Pause",
    "Position",
    "Geschwindigkeit",
    "%1 von %2",
    "Verfügbar bis %1",
    "Diese Aufnahme ist abgelaufen",
    "Der Absender hat sie bis %1 bereitgestellt.",
    "Betrieben von %1",
    "Öffentlicher Link",
    "Link kopieren",
    "Kopiert",
    "Öffnen",
    "Entfernen",
    "Diese Aufnahme endgültig entfernen? Ihr Link funktioniert dann nicht mehr.",
    "Ja, entfernen",
    "Gespeichert.",
    "Entfernt.",
    "Link funktioniert",
    "Immer",
    "%1 Tage lang",
    "Bis %1",
    "Speichern",
    "Abgelaufen",
    "Sprachnachrichten, geteilt über diesen Kwibbel-Server. Melden Sie sich an, um Ihre zu "
    "verwalten.",
};

// The code stays in lower case, as in the other tables, because languageOf lowers the reader's tag
// but not this side.
constexpr PageTexts kFrench{
    "fr",
    "Message vocal",
    "De %1",
    "Message vocal de %1, %2",
    "Télécharger",
    "Forme d’onde de l’enregistrement",
    "Ce navigateur ne peut pas lire l’enregistrement. Téléchargez-le plutôt.",
    "Enregistrement introuvable",
    "Cet enregistrement a été supprimé, ou le lien est erroné.",
    "Se connecter",
    "Nom d’utilisateur",
    "Mot de passe",
    "Se déconnecter",
    "Connectez-vous pour modifier le titre",
    "Enregistrements de %1",
    "Aucun enregistrement pour l’instant.",
    "Titre",
    "Enregistrer le titre",
    "Votre nom tel que les destinataires le voient",
    "Enregistrer le nom",
    "Nom d’utilisateur ou mot de passe erroné.",
    "Trop de connexions échouées. Réessayez dans %1 s.",
    "Le formulaire de connexion était périmé. Veuillez vous reconnecter.",
    "%1 %2 %3, %4 UTC",
    {"janvier", "février", "mars", "avril", "mai", "juin", "juillet", "août", "septembre",
     "octobre", "novembre", "décembre"},
    "%1 vous a envoyé un message vocal",
    "%1 vous a envoyé « %2 »",
    "Enregistrement",
    "Lire",
    "Pause",
    "Position",
    "Vitesse",
    "%1 sur %2",
    "Disponible jusqu’au %1",
    "Cet enregistrement a expiré",
    "Son expéditeur l’a rendu disponible jusqu’au %1.",
    "Géré par %1",
    "Lien public",
    "Copier le lien",
    "Copié",
    "Ouvrir",
    "Supprimer",
    "Supprimer définitivement cet enregistrement ? Son lien ne fonctionnera plus.",
    "Oui, supprimer",
    "Enregistré.",
    "Supprimé.",
    "Le lien fonctionne",
    "Toujours",
    "Pendant %1 jours",
    "Jusqu’au %1",
    "Enregistrer",
    "Expiré",
    "Messages vocaux partagés par ce serveur Kwibbel. Connectez-vous pour gérer les vôtres.",
};

// languageOf searches this list, so a further language is picked from a header once its table is
// entered here and the array size raised.
constexpr std::array<const PageTexts *, 3> kLanguages{&kEnglish, &kGerman, &kFrench};

// The weight of one "tag;q=0.8" entry, 1 without one, 0 when it cannot be read.
double weightOf(std::string_view parameters)
{
    parameters = HeaderList::trimmed(parameters);
    if (parameters.empty())
        return 1;
    // Just "q=" or "Q=" directly followed by the number is accepted. Another parameter, or a space
    // before the equals sign, makes the weight 0, which rules the entry out.
    if (parameters.size() < 2 || std::tolower(static_cast<unsigned char>(parameters[0])) != 'q' ||
        parameters[1] != '=')
        return 0;
    double weight = 0;
    const auto value = parameters.substr(2);
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), weight);
    // The number must fill the rest of the text: "q=0.8" gives 0.8, but "q=0.8;x=1" stops at the
    // second semicolon and gives 0.
    if (error != std::errc() || end != value.data() + value.size())
        return 0;
    // An oversized weight such as "q=5" counts as 1, so it cannot outrank an entry that has no
    // weight.
    return std::clamp(weight, 0.0, 1.0);
}

// The supported language a tag names: "de", "de-CH" and "DE" name German.
const PageTexts *languageOf(std::string_view tag)
{
    // Without a hyphen find returns npos, and substr then takes the whole tag.
    const std::string_view primary = tag.substr(0, tag.find('-'));
    for (const PageTexts *texts : kLanguages) {
        // With both ends given, equal compares the lengths too, so neither "deu" nor an empty tag
        // matches "de".
        if (std::equal(
                primary.begin(), primary.end(), texts->code,
                texts->code + std::char_traits<char>::length(texts->code),
                [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; }))
            return texts;
    }
    return nullptr;
}

} // namespace

const PageTexts &PageTexts::english()
{
    return kEnglish;
}

const PageTexts &PageTexts::forAcceptLanguage(std::string_view header)
{
    // English stands until an entry beats it, which covers an empty header and one that names no
    // supported language.
    const PageTexts *best = &kEnglish;
    // Starting at 0 with a strict comparison below means an entry of weight 0, refused or
    // unreadable, is not chosen. For "de-CH;q=0.8, fr;q=0.9, en;q=0.8", German leads with 0.8,
    // French replaces it with 0.9, and English cannot.
    double bestWeight = 0;
    HeaderList::forEach(header, [&](std::string_view entry) {
        const auto semicolon = entry.find(';');
        const std::string_view tag = HeaderList::trimmed(entry.substr(0, semicolon));
        const double weight =
            semicolon == std::string_view::npos ? 1 : weightOf(entry.substr(semicolon + 1));
        // "*" asks for any language: English is as good as any.
        const PageTexts *texts = tag == "*" ? &kEnglish : languageOf(tag);
        // The first of equal weights wins, as the reader listed them in order.
        if (texts && weight > bestWeight) {
            best = texts;
            bestWeight = weight;
        }
    });
    return *best;
}

std::string PageTexts::fill(std::string_view text, std::initializer_list<std::string_view> values)
{
    std::string filled;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // "%1" gives index 0. A character below '1' gives a negative difference that wraps to a
        // huge unsigned number and so fails the range check. One character is read, so "%10" is
        // the first value followed by a 0.
        const std::size_t index = i + 1 < text.size() ? std::size_t(text[i + 1] - '1') : 0;
        // A percent sign at the end of the text, or one whose number has no value, is copied as it
        // stands.
        if (text[i] == '%' && i + 1 < text.size() && index < values.size()) {
            // Values go straight to the output and are not scanned again, so a sender's name or
            // title containing "%2" stays literal.
            filled += *(values.begin() + index);
            ++i;
        } else {
            filled += text[i];
        }
    }
    return filled;
}

std::string PageTexts::utcDate(std::int64_t milliseconds) const
{
    const std::tm moment = UtcTime::calendar(milliseconds);
    char time[8];
    std::snprintf(time, sizeof time, "%02d:%02d", moment.tm_hour, moment.tm_min);
    // The values follow the numbering that dateFormat documents: day, month, year, time. tm_mon
    // counts from 0, as months does, and tm_year from 1900. The temporary strings live until fill
    // returns, long enough for the views on them.
    return fill(dateFormat, {std::to_string(moment.tm_mday), months[std::size_t(moment.tm_mon)],
                             std::to_string(moment.tm_year + 1900), time});
}

std::string PageTexts::duration(std::uint32_t seconds)
{
    // The largest 32-bit count has seven digits of hours, so the text fits with room to spare.
    // 3725 seconds become 1:02:05, and 65 become 1:05.
    char text[32];
    if (seconds >= 3600)
        std::snprintf(text, sizeof text, "%u:%02u:%02u", seconds / 3600, seconds / 60 % 60,
                      seconds % 60);
    else
        std::snprintf(text, sizeof text, "%u:%02u", seconds / 60, seconds % 60);
    return text;
}
