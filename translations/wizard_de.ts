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
    <name>InputProblem</name>
    <message>
        <location filename="../../wizard/InputProblem.cpp" line="+48"/>
        <source>The microphone of the %1 is muted.</source>
        <translation>Das Mikrofon von %1 ist stummgeschaltet.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>The microphone of the %1 is suspended, or another program holds it. Close that program or resume the device in the sound settings, then press Back and Next.</source>
        <translation>Das Mikrofon von %1 ist angehalten oder wird von einem anderen Programm belegt. Schließen Sie dieses Programm oder reaktivieren Sie das Gerät in den Audioeinstellungen und klicken Sie dann auf „Zurück“ und „Weiter“.</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>The %1 is not plugged in. Plug it in, then press Back and Next.</source>
        <translation>%1 ist nicht angeschlossen. Schließen Sie das Gerät an und klicken Sie dann auf „Zurück“ und „Weiter“.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>The sound server stopped. Once it runs again, press Back and Next to repeat the test.</source>
        <translation>Der Soundserver wurde beendet. Sobald er wieder läuft, klicken Sie auf „Zurück“ und „Weiter“, um den Test zu wiederholen.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>No sound server runs, so the device cannot be tested. Start PulseAudio or PipeWire, then press Back and Next.</source>
        <translation>Es läuft kein Soundserver, daher kann das Gerät nicht getestet werden. Starten Sie PulseAudio oder PipeWire und klicken Sie dann auf „Zurück“ und „Weiter“.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>The sound server does not answer. Once it answers again, press Back and Next to repeat the test.</source>
        <translation>Der Soundserver antwortet nicht. Sobald er wieder antwortet, klicken Sie auf „Zurück“ und „Weiter“, um den Test zu wiederholen.</translation>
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
    <name>WizardWindow</name>
    <message>
        <location filename="../../wizard/WizardWindow.cpp" line="+29"/>
        <source>&amp;I heard the test sound</source>
        <translation>Ich habe den Testton &amp;gehört</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&lt;Back</source>
        <translation>&lt;Zurück</translation>
    </message>
    <message>
        <location line="+31"/>
        <source>%1 Test Wizard</source>
        <translation>%1-Testassistent</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>&lt;h2&gt;Welcome&lt;/h2&gt;&lt;p&gt;This wizard checks your %1 in three steps: its earphone, its microphone and its two buttons.&lt;/p&gt;&lt;p&gt;Plug the device in, then press Next.&lt;/p&gt;</source>
        <translation>&lt;h2&gt;Willkommen&lt;/h2&gt;&lt;p&gt;Dieser Assistent prüft %1 in drei Schritten: den Ohrhörer, das Mikrofon und die beiden Tasten.&lt;/p&gt;&lt;p&gt;Schließen Sie das Gerät an und klicken Sie dann auf „Weiter“.&lt;/p&gt;</translation>
    </message>
</context>
<context>
    <name>WzButtonsController</name>
    <message>
        <location filename="../../wizard/WzButtonsController.cpp" line="+16"/>
        <source>Button test</source>
        <translation>Tastentest</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Press each button of the device. Its picture lights up while you hold the button down.</source>
        <translation>Drücken Sie nacheinander jede Taste des Geräts. Ihr Bild leuchtet auf, solange Sie die Taste gedrückt halten.</translation>
    </message>
</context>
<context>
    <name>WzLevelController</name>
    <message>
        <location filename="../../wizard/WzLevelController.cpp" line="+63"/>
        <source>Could not find %1</source>
        <translation>%1 wurde nicht gefunden</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Could not set %1 as a system input device</source>
        <translation>%1 konnte nicht als Eingabegerät des Systems festgelegt werden</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Speak in your usual tone and check that indicator below reaches yellow zone.</source>
        <translation>Sprechen Sie wie gewohnt und prüfen Sie, ob die Anzeige unten den gelben Bereich erreicht.</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Microphone test</source>
        <translation>Mikrofontest</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Speak into the microphone in your usual tone. Move the sensitivity slider until the indicator below reaches the yellow zone while you speak.</source>
        <translation>Sprechen Sie wie gewohnt in das Mikrofon. Verschieben Sie den Empfindlichkeitsregler, bis die Anzeige unten beim Sprechen den gelben Bereich erreicht.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Speak into the microphone of the headset in your usual tone and check that the indicator below reaches the yellow zone.</source>
        <translation>Sprechen Sie wie gewohnt in das Mikrofon des Headsets und prüfen Sie, ob die Anzeige unten den gelben Bereich erreicht.</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Sensitivity</source>
        <translation>Empfindlichkeit</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Low</source>
        <translation>Niedrig</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>High</source>
        <translation>Hoch</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Unmute</source>
        <translation>Stummschaltung aufheben</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>The %1 was not found. Plug it in, then press Back and Next to look for it again.</source>
        <translation>%1 wurde nicht gefunden. Schließen Sie das Gerät an und klicken Sie dann auf „Zurück“ und „Weiter“, um erneut danach zu suchen.</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>Sound server required</source>
        <translation>Soundserver erforderlich</translation>
    </message>
    <message>
        <location line="+6"/>
        <location line="+40"/>
        <location line="+7"/>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <location line="-7"/>
        <location line="+7"/>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <location line="+253"/>
        <source>The input test needs a sound server (PulseAudio, or PipeWire with its PulseAudio service), and none can be reached. Install one as explained here, log in again, then start this wizard again.</source>
        <translation>Der Eingabetest benötigt einen Soundserver (PulseAudio oder PipeWire mit seinem PulseAudio-Dienst), aber keiner ist erreichbar. Installieren Sie einen wie hier beschrieben, melden Sie sich erneut an und starten Sie dann diesen Assistenten erneut.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>here</source>
        <translation>hier</translation>
    </message>
</context>
<context>
    <name>WzTabController</name>
    <message>
        <location filename="../../wizard/WzTabController.cpp" line="+27"/>
        <source>Next&gt;</source>
        <translation>Weiter&gt;</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Finish</source>
        <translation>Fertigstellen</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>OMVO-USB Test Wizard tests were not completed. OMVO microphone installation was not properly finished.</source>
        <translation>Die Tests des OMVO-USB-Testassistenten wurden nicht abgeschlossen. Die Einrichtung des OMVO-Mikrofons wurde nicht ordnungsgemäß beendet.</translation>
    </message>
    <message>
        <location line="+74"/>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>WzVolumeController</name>
    <message>
        <location filename="../../wizard/WzVolumeController.cpp" line="+40"/>
        <source>Could not find E-Mail headset</source>
        <translation>E-Mail headset wurde nicht gefunden</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Could not set E-Mail headset as a system output device</source>
        <translation>E-Mail headset konnte nicht als Ausgabegerät des Systems festgelegt werden</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Earphone test</source>
        <translation>Ohrhörertest</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Press Play test sound and listen to the device. Set the volume with the slider. When you have heard the sound, tick the box below.</source>
        <translation>Klicken Sie auf „Testton abspielen“ und hören Sie auf das Gerät. Stellen Sie die Lautstärke mit dem Regler ein. Wenn Sie den Ton gehört haben, setzen Sie unten das Häkchen.</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Volume</source>
        <translation>Lautstärke</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Play test sound</source>
        <translation>Testton abspielen</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Sound settings…</source>
        <translation>Audioeinstellungen…</translation>
    </message>
    <message>
        <location line="+45"/>
        <location line="+6"/>
        <location line="+114"/>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <location line="-120"/>
        <location line="+6"/>
        <location line="+117"/>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <location line="-36"/>
        <source>The %1 is not plugged in. Plug it in, then press Back and Next.</source>
        <translation>%1 ist nicht angeschlossen. Schließen Sie das Gerät an und klicken Sie dann auf „Zurück“ und „Weiter“.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>The sound server stopped. Once it runs again, press Back and Next to repeat the test.</source>
        <translation>Der Soundserver wurde beendet. Sobald er wieder läuft, klicken Sie auf „Zurück“ und „Weiter“, um den Test zu wiederholen.</translation>
    </message>
    <message>
        <location line="+23"/>
        <source>The test sound cannot be played: %1</source>
        <translation>Der Testton kann nicht abgespielt werden: %1</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>No sound settings program was found. Install pavucontrol (PulseAudio Volume Control) to choose the playback device by hand.</source>
        <translation>Es wurde kein Programm für Audioeinstellungen gefunden. Installieren Sie pavucontrol (PulseAudio Volume Control), um das Wiedergabegerät manuell auszuwählen.</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <location filename="../../wizard/main.cpp" line="+20"/>
        <source>Tests the device&apos;s microphone and buttons.</source>
        <translation>Testet das Mikrofon und die Tasten des Geräts.</translation>
    </message>
</context>
</TS>
