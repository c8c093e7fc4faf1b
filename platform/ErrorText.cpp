/*
 * Maps errno values from the file operations to the classic script error numbers and their German
 * descriptions. classicErrorFromErrno picks a number by errno, then takes its text from a fixed
 * table through classicErrorText, so number and text always agree.
 */
#include "platform/ErrorText.h"

#include <cerrno>

namespace brenko {

namespace {
struct Row {
    int number;
    const char* text;
};
// The descriptions scripts have always shown for these numbers.
constexpr Row kTexts[] = {
    {5, "Unzulässiger Prozeduraufruf oder ungültiges Argument"},
    {6, "Überlauf"},
    {7, "Nicht genügend Speicher"},
    {9, "Index außerhalb des gültigen Bereichs"},
    {11, "Division durch Null"},
    {13, "Typen unverträglich"},
    {52, "Dateiname oder -nummer falsch"},
    {53, "Datei nicht gefunden"},
    {55, "Datei bereits geöffnet"},
    {57, "Fehler beim Lesen/Schreiben des Geräts"},
    {58, "Datei existiert bereits"},
    {61, "Datenträger voll"},
    {62, "Einlesen hinter Dateiende"},
    {67, "Zu viele Dateien"},
    {68, "Gerät nicht verfügbar"},
    {70, "Zugriff verweigert"},
    {71, "Datenträger nicht bereit"},
    {74, "Umbenennen bei Angabe unterschiedlicher Laufwerke nicht möglich"},
    {75, "Fehler beim Zugriff auf Pfad/Datei"},
    {76, "Pfad nicht gefunden"},
};
}  // namespace

// A linear search over the twenty rows; any number not in the table, 0 included, gets the generic
// application-defined text.
QString classicErrorText(int number) {
    for (const Row& r : kTexts)
        if (r.number == number) return QString::fromUtf8(r.text);
    return QStringLiteral("Anwendungs- oder objektdefinierter Fehler");
}

ClassicError classicErrorFromErrno(int err) {
    int n;
    // Example: ENOENT yields {53, "Datei nicht gefunden"}; several errnos share a number, as
    // EACCES, EPERM and EROFS all give 70.
    switch (err) {
    case ENOENT: n = 53; break;
    case ENOTDIR: n = 76; break;
    case EACCES:
    case EPERM:
    case EROFS: n = 70; break;
    case EEXIST: n = 58; break;
    case ENOSPC:
    case EDQUOT: n = 61; break;
    case EMFILE:
    case ENFILE: n = 67; break;
    case EBUSY:
    case ETXTBSY: n = 55; break;
    case ENOMEM: n = 7; break;
    case EXDEV: n = 74; break;
    case ENODEV:
    case ENXIO: n = 68; break;
    case EISDIR:
    case ENOTEMPTY:
    case ENAMETOOLONG:
    case ELOOP: n = 75; break;
    case EINVAL: n = 52; break;
    // Any errno not listed above, EIO among them, becomes 57, the device read/write error.
    default: n = 57; break;
    }
    return ClassicError{n, classicErrorText(n)};
}

}  // namespace brenko
