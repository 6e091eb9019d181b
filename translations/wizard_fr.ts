<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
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
        <translation>Le microphone de %1 est coupé.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>The microphone of the %1 is suspended, or another program holds it. Close that program or resume the device in the sound settings, then press Back and Next.</source>
        <translation>Le microphone de %1 est suspendu ou un autre programme l’occupe. Fermez ce programme ou réactivez l’appareil dans les paramètres du son, puis cliquez sur « Précédent » et « Suivant ».</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>The %1 is not plugged in. Plug it in, then press Back and Next.</source>
        <translation>%1 n’est pas branché. Branchez-le, puis cliquez sur « Précédent » et « Suivant ».</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>The sound server stopped. Once it runs again, press Back and Next to repeat the test.</source>
        <translation>Le serveur de son s’est arrêté. Dès qu’il fonctionne à nouveau, cliquez sur « Précédent » et « Suivant » pour refaire le test.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>No sound server runs, so the device cannot be tested. Start PulseAudio or PipeWire, then press Back and Next.</source>
        <translation>Aucun serveur de son n’est lancé, l’appareil ne peut donc pas être testé. Démarrez PulseAudio ou PipeWire, puis cliquez sur « Précédent » et « Suivant ».</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>The sound server does not answer. Once it answers again, press Back and Next to repeat the test.</source>
        <translation>Le serveur de son ne répond pas. Dès qu’il répond à nouveau, cliquez sur « Précédent » et « Suivant » pour refaire le test.</translation>
    </message>
</context>
<context>
    <name>ProgramOptions</name>
    <message>
        <location filename="../../platform/ProgramOptions.cpp" line="+11"/>
        <source>Show the log on standard error.</source>
        <translation>Afficher le journal sur la sortie d’erreur standard.</translation>
    </message>
</context>
<context>
    <name>ProgressWaitPanel</name>
    <message>
        <location filename="../../app/widgets/ProgressWaitPanel.cpp" line="+24"/>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <location line="+27"/>
        <source>Cancelling…</source>
        <translation>Annulation…</translation>
    </message>
</context>
<context>
    <name>WizardWindow</name>
    <message>
        <location filename="../../wizard/WizardWindow.cpp" line="+29"/>
        <source>&amp;I heard the test sound</source>
        <translation>J’ai &amp;entendu le son de test</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&lt;Back</source>
        <translation>&lt;Précédent</translation>
    </message>
    <message>
        <location line="+31"/>
        <source>%1 Test Wizard</source>
        <translation>Assistant de test %1</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>&lt;h2&gt;Welcome&lt;/h2&gt;&lt;p&gt;This wizard checks your %1 in three steps: its earphone, its microphone and its two buttons.&lt;/p&gt;&lt;p&gt;Plug the device in, then press Next.&lt;/p&gt;</source>
        <translation>&lt;h2&gt;Bienvenue&lt;/h2&gt;&lt;p&gt;Cet assistant vérifie votre %1 en trois étapes : son écouteur, son microphone et ses deux boutons.&lt;/p&gt;&lt;p&gt;Branchez l’appareil, puis cliquez sur « Suivant ».&lt;/p&gt;</translation>
    </message>
</context>
<context>
    <name>WzButtonsController</name>
    <message>
        <location filename="../../wizard/WzButtonsController.cpp" line="+16"/>
        <source>Button test</source>
        <translation>Test des boutons</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Press each button of the device. Its picture lights up while you hold the button down.</source>
        <translation>Appuyez sur chaque bouton de l’appareil. Son image s’allume tant que vous maintenez le bouton enfoncé.</translation>
    </message>
</context>
<context>
    <name>WzLevelController</name>
    <message>
        <location filename="../../wizard/WzLevelController.cpp" line="+63"/>
        <source>Could not find %1</source>
        <translation>Impossible de trouver %1</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Could not set %1 as a system input device</source>
        <translation>Impossible de définir %1 comme périphérique d’entrée du système</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Speak in your usual tone and check that indicator below reaches yellow zone.</source>
        <translation>Parlez sur votre ton habituel et vérifiez que l’indicateur ci-dessous atteint la zone jaune.</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Microphone test</source>
        <translation>Test du microphone</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Speak into the microphone in your usual tone. Move the sensitivity slider until the indicator below reaches the yellow zone while you speak.</source>
        <translation>Parlez dans le microphone sur votre ton habituel. Déplacez le curseur de sensibilité jusqu’à ce que l’indicateur ci-dessous atteigne la zone jaune pendant que vous parlez.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Speak into the microphone of the headset in your usual tone and check that the indicator below reaches the yellow zone.</source>
        <translation>Parlez dans le microphone du casque sur votre ton habituel et vérifiez que l’indicateur ci-dessous atteint la zone jaune.</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Sensitivity</source>
        <translation>Sensibilité</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Low</source>
        <translation>Faible</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>High</source>
        <translation>Élevée</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Unmute</source>
        <translation>Rétablir le son</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>The %1 was not found. Plug it in, then press Back and Next to look for it again.</source>
        <translation>%1 est introuvable. Branchez-le, puis cliquez sur « Précédent » et « Suivant » pour le rechercher à nouveau.</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>Sound server required</source>
        <translation>Serveur de son requis</translation>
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
        <translation>Erreur</translation>
    </message>
    <message>
        <location line="+253"/>
        <source>The input test needs a sound server (PulseAudio, or PipeWire with its PulseAudio service), and none can be reached. Install one as explained here, log in again, then start this wizard again.</source>
        <translation>Le test d’entrée nécessite un serveur de son (PulseAudio, ou PipeWire avec son service PulseAudio), et aucun n’est joignable. Installez-en un comme expliqué ici, reconnectez-vous, puis relancez cet assistant.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>here</source>
        <translation>ici</translation>
    </message>
</context>
<context>
    <name>WzTabController</name>
    <message>
        <location filename="../../wizard/WzTabController.cpp" line="+27"/>
        <source>Next&gt;</source>
        <translation>Suivant&gt;</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Finish</source>
        <translation>Terminer</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>OMVO-USB Test Wizard tests were not completed. OMVO microphone installation was not properly finished.</source>
        <translation>Les tests de l’assistant de test OMVO-USB n’ont pas été menés à terme. L’installation du microphone OMVO n’a pas été correctement achevée.</translation>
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
        <translation>Impossible de trouver E-Mail headset</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Could not set E-Mail headset as a system output device</source>
        <translation>Impossible de définir E-Mail headset comme périphérique de sortie du système</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Earphone test</source>
        <translation>Test de l’écouteur</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Press Play test sound and listen to the device. Set the volume with the slider. When you have heard the sound, tick the box below.</source>
        <translation>Cliquez sur « Lire le son de test » et écoutez l’appareil. Réglez le volume avec le curseur. Lorsque vous avez entendu le son, cochez la case ci-dessous.</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Volume</source>
        <translation>Volume</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Play test sound</source>
        <translation>Lire le son de test</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Sound settings…</source>
        <translation>Paramètres du son…</translation>
    </message>
    <message>
        <location line="+45"/>
        <location line="+6"/>
        <location line="+114"/>
        <source>Error</source>
        <translation>Erreur</translation>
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
        <translation>%1 n’est pas branché. Branchez-le, puis cliquez sur « Précédent » et « Suivant ».</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>The sound server stopped. Once it runs again, press Back and Next to repeat the test.</source>
        <translation>Le serveur de son s’est arrêté. Dès qu’il fonctionne à nouveau, cliquez sur « Précédent » et « Suivant » pour refaire le test.</translation>
    </message>
    <message>
        <location line="+23"/>
        <source>The test sound cannot be played: %1</source>
        <translation>Impossible de lire le son de test : %1</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>No sound settings program was found. Install pavucontrol (PulseAudio Volume Control) to choose the playback device by hand.</source>
        <translation>Aucun programme de paramètres du son n’a été trouvé. Installez pavucontrol (PulseAudio Volume Control) pour choisir manuellement le périphérique de lecture.</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <location filename="../../wizard/main.cpp" line="+20"/>
        <source>Tests the device&apos;s microphone and buttons.</source>
        <translation>Teste le microphone et les boutons de l’appareil.</translation>
    </message>
</context>
</TS>
