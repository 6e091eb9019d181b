<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>Dialogs</name>
    <message>
        <location filename="../../app/widgets/WidgetDialogs.cpp" line="+42"/>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>KwibbelController</name>
    <message>
        <source>Asking the keyring…</source>
        <translation>Der Schlüsselbund wird gefragt …</translation>
    </message>
    <message>
        <location filename="../../app/ui/KwibbelController.cpp" line="+36"/>
        <source>Insert new line after the link</source>
        <translation>Nach dem Link eine neue Zeile einfügen</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Show the recording&apos;s page after an upload</source>
        <translation>Nach dem Hochladen die Seite der Aufnahme anzeigen</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Paste links for me</source>
        <translation>Links für mich einfügen</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Type the link into the application in front after an upload; the desktop asks once per session whether this program may</source>
        <translation>Nach dem Hochladen den Link in die Anwendung im Vordergrund eintippen; die Arbeitsumgebung fragt einmal pro Sitzung, ob dieses Programm das darf</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Log in to the server</source>
        <translation>Am Server anmelden</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Open the account&apos;s profile page in the web browser</source>
        <translation>Die Profilseite des Kontos im Webbrowser öffnen</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>User name:</source>
        <translation>Benutzername:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Password:</source>
        <translation>Passwort:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Server:</source>
        <translation>Server:</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Link prefix:</source>
        <translation>Link-Präfix:</translation>
    </message>
    <message>
        <location line="+79"/>
        <location line="+22"/>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <location line="-22"/>
        <source>Some of the required fields are empty.</source>
        <translation>Einige Pflichtfelder sind leer.</translation>
    </message>
    <message>
        <location line="+0"/>
        <location line="+24"/>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <location line="-1"/>
        <source>Cannot launch the default Internet browser to view the profile.</source>
        <translation>Der Standard-Webbrowser kann nicht gestartet werden, um das Profil anzuzeigen.</translation>
    </message>
</context>
<context>
    <name>MonitorShell</name>
    <message>
        <location filename="../../app/shell/MonitorShell.cpp" line="+72"/>
        <source>Version %1 of %2 is available.</source>
        <translation>Version %1 von %2 ist verfügbar.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Show</source>
        <translation>Anzeigen</translation>
    </message>
</context>
<context>
    <name>OmvoAboutController</name>
    <message>
        <location filename="../../app/ui/OmvoAboutController.cpp" line="+21"/>
        <source>MP3 encoding uses the LAME encoder:</source>
        <translation>Die MP3-Kodierung verwendet den LAME-Encoder:</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>The LAME MP3 encoder project</source>
        <translation>Das LAME-MP3-Encoder-Projekt</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>%1 version %2</source>
        <translation>%1 Version %2</translation>
    </message>
</context>
<context>
    <name>OmvoAdvancedController</name>
    <message>
        <location filename="../../app/ui/OmvoAdvancedController.cpp" line="+49"/>
        <source>Use external MP3 encoder</source>
        <translation>Externen MP3-Encoder verwenden</translation>
    </message>
    <message>
        <location line="+3"/>
        <location line="+108"/>
        <source>Choose the external MP3 encoder</source>
        <translation>Externen MP3-Encoder auswählen</translation>
    </message>
    <message>
        <location line="-99"/>
        <source>Date and time</source>
        <translation>Datum und Uhrzeit</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Sequence number</source>
        <translation>Laufende Nummer</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>seconds</source>
        <translation>Sekunden</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Path to executable:</source>
        <translation>Pfad zum Programm:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Additional parameters:</source>
        <translation>Zusätzliche Parameter:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>File name prefix:</source>
        <translation>Dateinamenpräfix:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>File name format:</source>
        <translation>Dateinamenformat:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Minimum recording time:</source>
        <translation>Minimale Aufnahmedauer:</translation>
    </message>
    <message>
        <location line="+76"/>
        <source>Choose</source>
        <translation>Auswählen</translation>
    </message>
</context>
<context>
    <name>OmvoAudioController</name>
    <message>
        <location filename="../../app/recording/OmvoAudioController.cpp" line="+106"/>
        <source>A recording that was cut off has been saved as %1.</source>
        <translation>Eine abgebrochene Aufnahme wurde als %1 gespeichert.</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>Link copied: paste it with Ctrl+V</source>
        <translation>Link kopiert: Mit Strg+V einfügen</translation>
    </message>
    <message>
        <location line="+140"/>
        <source>Saving the recording</source>
        <translation>Aufnahme wird gespeichert</translation>
    </message>
    <message>
        <location line="+57"/>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Save the recording</source>
        <translation>Aufnahme speichern</translation>
    </message>
    <message>
        <location line="+51"/>
        <source>Sending the recording</source>
        <translation>Aufnahme wird gesendet</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>The recording was kept on this computer as %1.</source>
        <translation>Die Aufnahme wurde als %1 auf diesem Computer behalten.</translation>
    </message>
</context>
<context>
    <name>OmvoGeneralController</name>
    <message>
        <location filename="../../app/ui/OmvoGeneralController.cpp" line="+79"/>
        <source>Launch at user login</source>
        <translation>Bei der Anmeldung starten</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>WAV, normal quality</source>
        <translation>WAV, normale Qualität</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>MP3, normal quality</source>
        <translation>MP3, normale Qualität</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>WAV, high quality</source>
        <translation>WAV, hohe Qualität</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>MP3, high quality</source>
        <translation>MP3, hohe Qualität</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Save recorded files to:</source>
        <translation>Aufnahmen speichern in:</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Choose the recordings folder</source>
        <translation>Ordner für Aufnahmen auswählen</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Record as button A</source>
        <translation>Aufnehmen wie mit Taste A</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Record as button B</source>
        <translation>Aufnehmen wie mit Taste B</translation>
    </message>
    <message>
        <location line="+100"/>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <location line="+131"/>
        <source>Choose</source>
        <translation>Auswählen</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Choose the directory where recorded files would be stored</source>
        <translation>Ordner auswählen, in dem die Aufnahmen gespeichert werden sollen</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>&quot;%1&quot; is not a folder.</source>
        <translation>„%1“ ist kein Ordner.</translation>
    </message>
</context>
<context>
    <name>OmvoLoginController</name>
    <message>
        <location filename="../../app/sharing/OmvoLoginController.cpp" line="+95"/>
        <source>Logging in to %1…</source>
        <translation>Anmeldung bei %1…</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
</context>
<context>
    <name>OmvoPrefs</name>
    <message>
        <location filename="../../app/library/OmvoPrefs.h" line="+45"/>
        <source>Please, listen to my spoken Omvo-message by the following link: </source>
        <translation>Bitte hören Sie sich meine gesprochene Omvo-Nachricht unter folgendem Link an: </translation>
    </message>
</context>
<context>
    <name>OmvoRecordingsController</name>
    <message>
        <location filename="../../app/ui/OmvoRecordingsController.cpp" line="+56"/>
        <source>Attach the selected files to a new e-mail</source>
        <translation>Ausgewählte Dateien an eine neue E-Mail anhängen</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Move the selected files to the trash</source>
        <translation>Ausgewählte Dateien in den Papierkorb verschieben</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Copy the link of the selected recording</source>
        <translation>Link der ausgewählten Aufnahme kopieren</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Upload the selected recording</source>
        <translation>Ausgewählte Aufnahme hochladen</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Remove the selected recording from the server</source>
        <translation>Ausgewählte Aufnahme vom Server entfernen</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Open the selected recording&apos;s page on the server</source>
        <translation>Seite der ausgewählten Aufnahme auf dem Server öffnen</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Synchronise with the server</source>
        <translation>Mit dem Server synchronisieren</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Refresh the list</source>
        <translation>Liste aktualisieren</translation>
    </message>
</context>
<context>
    <name>OmvoSyncController</name>
    <message>
        <location filename="../../app/ui/OmvoSyncController.cpp" line="+48"/>
        <source>Synchronise with the server</source>
        <translation>Mit dem Server synchronisieren</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>Click an arrow to download or upload a recording again, the Delete column to remove it; double-click a file to open it.</source>
        <translation>Klicken Sie auf einen Pfeil, um eine Aufnahme erneut herunter- oder hochzuladen, oder in die Spalte „Löschen“, um sie zu entfernen; doppelklicken Sie auf eine Datei, um sie zu öffnen.</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <location line="+3"/>
        <location line="+47"/>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <location line="-3"/>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Both locally stored file and the copy of the selected record on the server are missing.</source>
        <translation>Sowohl die lokal gespeicherte Datei als auch die Kopie der ausgewählten Aufnahme auf dem Server fehlen.</translation>
    </message>
</context>
<context>
    <name>OmvoTabController</name>
    <message>
        <location filename="../../app/ui/OmvoTabController.cpp" line="+55"/>
        <source>General</source>
        <translation>Allgemein</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Advanced</source>
        <translation>Erweitert</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Recordings</source>
        <translation>Aufnahmen</translation>
    </message>
    <message>
        <location line="+1"/>
        <location line="+35"/>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <location line="-35"/>
        <source>Kwibbel</source>
        <translation>Kwibbel</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Ctrl+%1</source>
        <translation>Strg+%1</translation>
    </message>
    <message>
        <location line="+21"/>
        <source>Open %1…</source>
        <translation>%1 öffnen…</translation>
    </message>
    <message>
        <location line="+3"/>
        <location line="+90"/>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <location line="-88"/>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>%1: waiting for the login to the upload server…</source>
        <translation>%1: Warten auf die Anmeldung am Upload-Server…</translation>
    </message>
    <message>
        <location line="+78"/>
        <source>Press button A or B of the device to record a message; each button does what its mode on the General page says. The Recordings page lists your recordings, the Advanced page sets how files are named and encoded.</source>
        <translation>Drücken Sie Taste A oder B des Geräts, um eine Nachricht aufzunehmen; jede Taste tut, was ihr Modus auf der Seite „Allgemein“ vorgibt. Die Seite „Aufnahmen“ listet Ihre Aufnahmen auf, auf der Seite „Erweitert“ legen Sie fest, wie Dateien benannt und kodiert werden.</translation>
    </message>
</context>
<context>
    <name>OmvoWebController</name>
    <message>
        <location filename="../../app/ui/OmvoWebController.cpp" line="+53"/>
        <source>Recording Page</source>
        <translation>Aufnahmeseite</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Copy the recording&apos;s link</source>
        <translation>Link der Aufnahme kopieren</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Close the window</source>
        <translation>Fenster schließen</translation>
    </message>
    <message>
        <location line="+29"/>
        <source>%1 could not be loaded.</source>
        <translation>%1 konnte nicht geladen werden.</translation>
    </message>
    <message>
        <location line="+1"/>
        <location line="+71"/>
        <source>%1 could not be loaded: %2</source>
        <translation>%1 konnte nicht geladen werden: %2</translation>
    </message>
    <message>
        <location line="+23"/>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>OmvoWebUpdateController</name>
    <message>
        <location filename="../../app/ui/OmvoWebUpdateController.cpp" line="+36"/>
        <source>%1 Software Update</source>
        <translation>Softwareaktualisierung für %1</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>A new version of %1 is available: version %@. You can download it here.</source>
        <translation>Eine neue Version von %1 ist verfügbar: Version %@. Sie können sie hier herunterladen.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <location line="+64"/>
        <source>here</source>
        <translation>hier</translation>
    </message>
</context>
<context>
    <name>ProgramOptions</name>
    <message>
        <location filename="../../platform/ProgramOptions.cpp" line="+11"/>
        <source>Show the log on standard error.</source>
        <translation>Das Protokoll auf der Standardfehlerausgabe anzeigen.</translation>
    </message>
</context>
<context>
    <name>ProgressWaitPanel</name>
    <message>
        <location filename="../../app/widgets/ProgressWaitPanel.cpp" line="+24"/>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <location line="+27"/>
        <source>Cancelling…</source>
        <translation>Wird abgebrochen…</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <location filename="../../app/ui/OmvoGeneralController.cpp" line="-311"/>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Attach</source>
        <translation>Anhängen</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Save as</source>
        <translation>Speichern unter</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Record and upload</source>
        <translation>Aufnehmen und hochladen</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Push to talk</source>
        <translation>Zum Sprechen gedrückt halten</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Click to start and stop</source>
        <translation>Klicken zum Starten und Stoppen</translation>
    </message>
</context>
<context>
    <name>RecordingDelivery</name>
    <message>
        <location filename="../../app/recording/RecordingDelivery.cpp" line="+67"/>
        <source>Are you sure you want to delete these files permanently?</source>
        <translation>Möchten Sie diese Dateien wirklich endgültig löschen?</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Yes</source>
        <translation>Ja</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>No</source>
        <translation>Nein</translation>
    </message>
</context>
<context>
    <name>RecordingSharing</name>
    <message>
        <location filename="../../app/sharing/RecordingSharing.cpp" line="+41"/>
        <source>Uploading %1…</source>
        <translation>%1 wird hochgeladen…</translation>
    </message>
    <message>
        <location line="+29"/>
        <source>Removing %1 from the server…</source>
        <translation>%1 wird vom Server entfernt…</translation>
    </message>
    <message>
        <location line="+26"/>
        <source>Fetching the title of %1…</source>
        <translation>Titel von %1 wird abgerufen…</translation>
    </message>
</context>
<context>
    <name>RecordingSync</name>
    <message>
        <location filename="../../app/sharing/RecordingSync.cpp" line="+73"/>
        <source>Comparing the recordings with the server…</source>
        <translation>Aufnahmen werden mit dem Server verglichen…</translation>
    </message>
    <message>
        <location line="+91"/>
        <location line="+29"/>
        <source>Downloading %1…</source>
        <translation>%1 wird heruntergeladen…</translation>
    </message>
    <message>
        <location line="+34"/>
        <location line="+19"/>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <location line="-18"/>
        <source>Some of the selected files are missing. You can try to recover them by downloading their copies from the server, if they can be found there. Would you like to download the missing records from the server now?</source>
        <translation>Einige der ausgewählten Dateien fehlen. Sie können versuchen, sie wiederherzustellen, indem Sie ihre Kopien vom Server herunterladen, sofern sie dort zu finden sind. Möchten Sie die fehlenden Aufnahmen jetzt vom Server herunterladen?</translation>
    </message>
    <message>
        <location line="+3"/>
        <location line="+15"/>
        <source>Yes</source>
        <translation>Ja</translation>
    </message>
    <message>
        <location line="-15"/>
        <location line="+15"/>
        <source>No</source>
        <translation>Nein</translation>
    </message>
    <message>
        <location line="-2"/>
        <source>The following files:</source>
        <translation>Die folgenden Dateien:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>are missing. Remove the missing files from the Recordings Manager.</source>
        <translation>fehlen. Die fehlenden Dateien aus der Aufnahmenverwaltung entfernen.</translation>
    </message>
</context>
<context>
    <name>RecordingsTableModel</name>
    <message>
        <location filename="../../app/ui/RecordingsTableModel.cpp" line="+52"/>
        <source>Link</source>
        <translation>Link</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Date</source>
        <translation>Datum</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Title</source>
        <translation>Titel</translation>
    </message>
</context>
<context>
    <name>SyncTableModel</name>
    <message>
        <location filename="../../app/ui/SyncTableModel.cpp" line="+63"/>
        <source>Not compared: %1</source>
        <translation>Nicht verglichen: %1</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>The server could not be asked about this recording: %1</source>
        <translation>Der Server konnte zu dieser Aufnahme nicht abgefragt werden: %1</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>Local</source>
        <translation>Lokal</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Server</source>
        <translation>Server</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Title</source>
        <translation>Titel</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Date</source>
        <translation>Datum</translation>
    </message>
</context>
<context>
    <name>TakeControl</name>
    <message>
        <location filename="../../app/recording/TakeControl.cpp" line="+81"/>
        <source>%1 was not found.
Plug in the device for recording.</source>
        <translation>%1 wurde nicht gefunden.
Schließen Sie das Gerät zum Aufnehmen an.</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>%1 has been unplugged.
Current recording was cancelled.</source>
        <translation>Die Verbindung zu %1 wurde getrennt.
Die laufende Aufnahme wurde abgebrochen.</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>No microphone is connected, so nothing was recorded.
Plug in %1 or another microphone.</source>
        <translation>Es ist kein Mikrofon angeschlossen, daher wurde nichts aufgenommen.
Schließen Sie %1 oder ein anderes Mikrofon an.</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <location line="+101"/>
        <source>Failed to start recording, error %1</source>
        <translation>Aufnahme konnte nicht gestartet werden, Fehler %1</translation>
    </message>
    <message>
        <location line="+54"/>
        <source>Rec and upload function is available for the normal quality Mp3 recordings only.</source>
        <translation>Die Funktion „Aufnehmen und hochladen“ ist nur für MP3-Aufnahmen in normaler Qualität verfügbar.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>You are not logged in to the upload server.</source>
        <translation>Sie sind nicht am Upload-Server angemeldet.</translation>
    </message>
</context>
<context>
    <name>UserMessages</name>
    <message>
        <location filename="../../app/shell/UserMessages.cpp" line="+43"/>
        <source>The link to your recording</source>
        <translation>Der Link zu Ihrer Aufnahme</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Copy link</source>
        <translation>Link kopieren</translation>
    </message>
    <message>
        <location line="+65"/>
        <source>The desktop did not let %1 put the link on the clipboard.</source>
        <translation>Die Arbeitsumgebung hat %1 nicht erlaubt, den Link in die Zwischenablage zu legen.</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <location filename="../../app/shell/main.cpp" line="+22"/>
        <source>Turns the device&apos;s button presses into voice messages.</source>
        <translation>Wandelt die Tastendrücke des Geräts in Sprachnachrichten um.</translation>
    </message>
</context>
</TS>
