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
    <name>KwibbelController</name>
    <message>
        <source>Asking the keyring…</source>
        <translation>Interrogation du trousseau…</translation>
    </message>
    <message>
        <location filename="../../app/ui/KwibbelController.cpp" line="+36"/>
        <source>Insert new line after the link</source>
        <translation>Insérer un saut de ligne après le lien</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Show the recording&apos;s page after an upload</source>
        <translation>Afficher la page de l’enregistrement après une mise en ligne</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Paste links for me</source>
        <translation>Coller les liens pour moi</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Type the link into the application in front after an upload; the desktop asks once per session whether this program may</source>
        <translation>Saisir le lien dans l’application au premier plan après une mise en ligne ; le bureau demande une fois par session si ce programme y est autorisé</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Log in to the server</source>
        <translation>Se connecter au serveur</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Open the account&apos;s profile page in the web browser</source>
        <translation>Ouvrir la page de profil du compte dans le navigateur web</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>User name:</source>
        <translation>Nom d’utilisateur :</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Password:</source>
        <translation>Mot de passe :</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Server:</source>
        <translation>Serveur :</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Link prefix:</source>
        <translation>Préfixe du lien :</translation>
    </message>
    <message>
        <location line="+79"/>
        <location line="+22"/>
        <source>Error</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <location line="-22"/>
        <source>Some of the required fields are empty.</source>
        <translation>Certains champs obligatoires sont vides.</translation>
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
        <translation>Impossible de lancer le navigateur web par défaut pour afficher le profil.</translation>
    </message>
</context>
<context>
    <name>MonitorShell</name>
    <message>
        <location filename="../../app/shell/MonitorShell.cpp" line="+72"/>
        <source>Version %1 of %2 is available.</source>
        <translation>La version %1 de %2 est disponible.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Show</source>
        <translation>Afficher</translation>
    </message>
</context>
<context>
    <name>OmvoAboutController</name>
    <message>
        <location filename="../../app/ui/OmvoAboutController.cpp" line="+21"/>
        <source>MP3 encoding uses the LAME encoder:</source>
        <translation>L’encodage MP3 utilise l’encodeur LAME :</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>The LAME MP3 encoder project</source>
        <translation>Le projet de l’encodeur MP3 LAME</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>%1 version %2</source>
        <translation>%1 version %2</translation>
    </message>
</context>
<context>
    <name>OmvoAdvancedController</name>
    <message>
        <location filename="../../app/ui/OmvoAdvancedController.cpp" line="+49"/>
        <source>Use external MP3 encoder</source>
        <translation>Utiliser un encodeur MP3 externe</translation>
    </message>
    <message>
        <location line="+3"/>
        <location line="+108"/>
        <source>Choose the external MP3 encoder</source>
        <translation>Choisir l’encodeur MP3 externe</translation>
    </message>
    <message>
        <location line="-99"/>
        <source>Date and time</source>
        <translation>Date et heure</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Sequence number</source>
        <translation>Numéro d’ordre</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>seconds</source>
        <translation>secondes</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Path to executable:</source>
        <translation>Chemin de l’exécutable :</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Additional parameters:</source>
        <translation>Paramètres supplémentaires :</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>File name prefix:</source>
        <translation>Préfixe du nom de fichier :</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>File name format:</source>
        <translation>Format du nom de fichier :</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Minimum recording time:</source>
        <translation>Durée minimale d’enregistrement :</translation>
    </message>
    <message>
        <location line="+76"/>
        <source>Choose</source>
        <translation>Choisir</translation>
    </message>
</context>
<context>
    <name>OmvoAudioController</name>
    <message>
        <location filename="../../app/recording/OmvoAudioController.cpp" line="+106"/>
        <source>A recording that was cut off has been saved as %1.</source>
        <translation>Un enregistrement interrompu a été sauvegardé sous %1.</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>Link copied: paste it with Ctrl+V</source>
        <translation>Lien copié : collez-le avec Ctrl+V</translation>
    </message>
    <message>
        <location line="+140"/>
        <source>Saving the recording</source>
        <translation>Sauvegarde de l’enregistrement</translation>
    </message>
    <message>
        <location line="+57"/>
        <source>Save</source>
        <translation>Enregistrer</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Save the recording</source>
        <translation>Sauvegarder l’enregistrement</translation>
    </message>
    <message>
        <location line="+51"/>
        <source>Sending the recording</source>
        <translation>Envoi de l’enregistrement</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>The recording was kept on this computer as %1.</source>
        <translation>L’enregistrement a été conservé sur cet ordinateur sous %1.</translation>
    </message>
</context>
<context>
    <name>OmvoGeneralController</name>
    <message>
        <location filename="../../app/ui/OmvoGeneralController.cpp" line="+79"/>
        <source>Launch at user login</source>
        <translation>Lancer à l’ouverture de session</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>WAV, normal quality</source>
        <translation>WAV, qualité normale</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>MP3, normal quality</source>
        <translation>MP3, qualité normale</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>WAV, high quality</source>
        <translation>WAV, haute qualité</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>MP3, high quality</source>
        <translation>MP3, haute qualité</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Save recorded files to:</source>
        <translation>Enregistrer les fichiers dans :</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Choose the recordings folder</source>
        <translation>Choisir le dossier des enregistrements</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Record as button A</source>
        <translation>Enregistrer comme avec le bouton A</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Record as button B</source>
        <translation>Enregistrer comme avec le bouton B</translation>
    </message>
    <message>
        <location line="+100"/>
        <source>Error</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <location line="+131"/>
        <source>Choose</source>
        <translation>Choisir</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Choose the directory where recorded files would be stored</source>
        <translation>Choisir le dossier où les enregistrements seront stockés</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>&quot;%1&quot; is not a folder.</source>
        <translation>« %1 » n’est pas un dossier.</translation>
    </message>
</context>
<context>
    <name>OmvoLoginController</name>
    <message>
        <location filename="../../app/sharing/OmvoLoginController.cpp" line="+95"/>
        <source>Logging in to %1…</source>
        <translation>Connexion à %1…</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Error</source>
        <translation>Erreur</translation>
    </message>
</context>
<context>
    <name>OmvoPrefs</name>
    <message>
        <location filename="../../app/library/OmvoPrefs.h" line="+45"/>
        <source>Please, listen to my spoken Omvo-message by the following link: </source>
        <translation>Veuillez écouter mon message vocal Omvo via le lien suivant : </translation>
    </message>
</context>
<context>
    <name>OmvoRecordingsController</name>
    <message>
        <location filename="../../app/ui/OmvoRecordingsController.cpp" line="+56"/>
        <source>Attach the selected files to a new e-mail</source>
        <translation>Joindre les fichiers sélectionnés à un nouveau courriel</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Move the selected files to the trash</source>
        <translation>Mettre les fichiers sélectionnés à la corbeille</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Copy the link of the selected recording</source>
        <translation>Copier le lien de l’enregistrement sélectionné</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Upload the selected recording</source>
        <translation>Mettre en ligne l’enregistrement sélectionné</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Remove the selected recording from the server</source>
        <translation>Retirer l’enregistrement sélectionné du serveur</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Open the selected recording&apos;s page on the server</source>
        <translation>Ouvrir la page de l’enregistrement sélectionné sur le serveur</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Synchronise with the server</source>
        <translation>Synchroniser avec le serveur</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Refresh the list</source>
        <translation>Actualiser la liste</translation>
    </message>
</context>
<context>
    <name>OmvoSyncController</name>
    <message>
        <location filename="../../app/ui/OmvoSyncController.cpp" line="+48"/>
        <source>Synchronise with the server</source>
        <translation>Synchroniser avec le serveur</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>Click an arrow to download or upload a recording again, the Delete column to remove it; double-click a file to open it.</source>
        <translation>Cliquez sur une flèche pour télécharger ou mettre en ligne à nouveau un enregistrement, ou dans la colonne « Supprimer » pour le supprimer ; double-cliquez sur un fichier pour l’ouvrir.</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Cancel</source>
        <translation>Annuler</translation>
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
        <translation>Erreur</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Both locally stored file and the copy of the selected record on the server are missing.</source>
        <translation>Le fichier stocké localement et la copie de l’enregistrement sélectionné sur le serveur sont tous deux manquants.</translation>
    </message>
</context>
<context>
    <name>OmvoTabController</name>
    <message>
        <location filename="../../app/ui/OmvoTabController.cpp" line="+55"/>
        <source>General</source>
        <translation>Général</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Advanced</source>
        <translation>Avancé</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Recordings</source>
        <translation>Enregistrements</translation>
    </message>
    <message>
        <location line="+1"/>
        <location line="+35"/>
        <source>About</source>
        <translation>À propos</translation>
    </message>
    <message>
        <location line="-35"/>
        <source>Kwibbel</source>
        <translation>Kwibbel</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Ctrl+%1</source>
        <translation>Ctrl+%1</translation>
    </message>
    <message>
        <location line="+21"/>
        <source>Open %1…</source>
        <translation>Ouvrir %1…</translation>
    </message>
    <message>
        <location line="+3"/>
        <location line="+90"/>
        <source>Help</source>
        <translation>Aide</translation>
    </message>
    <message>
        <location line="-88"/>
        <source>Quit</source>
        <translation>Quitter</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>%1: waiting for the login to the upload server…</source>
        <translation>%1 : en attente de la connexion au serveur de mise en ligne…</translation>
    </message>
    <message>
        <location line="+78"/>
        <source>Press button A or B of the device to record a message; each button does what its mode on the General page says. The Recordings page lists your recordings, the Advanced page sets how files are named and encoded.</source>
        <translation>Appuyez sur le bouton A ou B de l’appareil pour enregistrer un message ; chaque bouton agit selon le mode indiqué pour lui sur la page « Général ». La page « Enregistrements » liste vos enregistrements, la page « Avancé » définit comment les fichiers sont nommés et encodés.</translation>
    </message>
</context>
<context>
    <name>OmvoWebController</name>
    <message>
        <location filename="../../app/ui/OmvoWebController.cpp" line="+53"/>
        <source>Recording Page</source>
        <translation>Page de l’enregistrement</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Copy the recording&apos;s link</source>
        <translation>Copier le lien de l’enregistrement</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Close the window</source>
        <translation>Fermer la fenêtre</translation>
    </message>
    <message>
        <location line="+29"/>
        <source>%1 could not be loaded.</source>
        <translation>Impossible de charger %1.</translation>
    </message>
    <message>
        <location line="+1"/>
        <location line="+71"/>
        <source>%1 could not be loaded: %2</source>
        <translation>Impossible de charger %1 : %2</translation>
    </message>
    <message>
        <location line="+23"/>
        <source>Error</source>
        <translation>Erreur</translation>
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
        <translation>Mise à jour de %1</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>A new version of %1 is available: version %@. You can download it here.</source>
        <translation>Une nouvelle version de %1 est disponible : version %@. Vous pouvez la télécharger ici.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <location line="+64"/>
        <source>here</source>
        <translation>ici</translation>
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
    <name>QObject</name>
    <message>
        <location filename="../../app/ui/OmvoGeneralController.cpp" line="-311"/>
        <source>Save</source>
        <translation>Enregistrer</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Attach</source>
        <translation>Joindre</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Save as</source>
        <translation>Enregistrer sous</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Record and upload</source>
        <translation>Enregistrer et mettre en ligne</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Push to talk</source>
        <translation>Maintenir pour parler</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Click to start and stop</source>
        <translation>Cliquer pour démarrer et arrêter</translation>
    </message>
</context>
<context>
    <name>RecordingDelivery</name>
    <message>
        <location filename="../../app/recording/RecordingDelivery.cpp" line="+67"/>
        <source>Are you sure you want to delete these files permanently?</source>
        <translation>Voulez-vous vraiment supprimer définitivement ces fichiers ?</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Yes</source>
        <translation>Oui</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>No</source>
        <translation>Non</translation>
    </message>
</context>
<context>
    <name>RecordingSharing</name>
    <message>
        <location filename="../../app/sharing/RecordingSharing.cpp" line="+41"/>
        <source>Uploading %1…</source>
        <translation>Mise en ligne de %1…</translation>
    </message>
    <message>
        <location line="+29"/>
        <source>Removing %1 from the server…</source>
        <translation>Retrait de %1 du serveur…</translation>
    </message>
    <message>
        <location line="+26"/>
        <source>Fetching the title of %1…</source>
        <translation>Récupération du titre de %1…</translation>
    </message>
</context>
<context>
    <name>RecordingSync</name>
    <message>
        <location filename="../../app/sharing/RecordingSync.cpp" line="+73"/>
        <source>Comparing the recordings with the server…</source>
        <translation>Comparaison des enregistrements avec le serveur…</translation>
    </message>
    <message>
        <location line="+91"/>
        <location line="+29"/>
        <source>Downloading %1…</source>
        <translation>Téléchargement de %1…</translation>
    </message>
    <message>
        <location line="+34"/>
        <location line="+19"/>
        <source>Error</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <location line="-18"/>
        <source>Some of the selected files are missing. You can try to recover them by downloading their copies from the server, if they can be found there. Would you like to download the missing records from the server now?</source>
        <translation>Certains des fichiers sélectionnés sont manquants. Vous pouvez essayer de les récupérer en téléchargeant leurs copies depuis le serveur, si elles s’y trouvent. Voulez-vous télécharger maintenant les enregistrements manquants depuis le serveur ?</translation>
    </message>
    <message>
        <location line="+3"/>
        <location line="+15"/>
        <source>Yes</source>
        <translation>Oui</translation>
    </message>
    <message>
        <location line="-15"/>
        <location line="+15"/>
        <source>No</source>
        <translation>Non</translation>
    </message>
    <message>
        <location line="-2"/>
        <source>The following files:</source>
        <translation>Les fichiers suivants :</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>are missing. Remove the missing files from the Recordings Manager.</source>
        <translation>sont manquants. Retirer les fichiers manquants du gestionnaire d’enregistrements.</translation>
    </message>
</context>
<context>
    <name>RecordingsTableModel</name>
    <message>
        <location filename="../../app/ui/RecordingsTableModel.cpp" line="+52"/>
        <source>Link</source>
        <translation>Lien</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Name</source>
        <translation>Nom</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Date</source>
        <translation>Date</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Title</source>
        <translation>Titre</translation>
    </message>
</context>
<context>
    <name>SyncTableModel</name>
    <message>
        <location filename="../../app/ui/SyncTableModel.cpp" line="+63"/>
        <source>Not compared: %1</source>
        <translation>Non comparé : %1</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>The server could not be asked about this recording: %1</source>
        <translation>Le serveur n’a pas pu être interrogé sur cet enregistrement : %1</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>Local</source>
        <translation>Local</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Server</source>
        <translation>Serveur</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Delete</source>
        <translation>Supprimer</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>File</source>
        <translation>Fichier</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Title</source>
        <translation>Titre</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Date</source>
        <translation>Date</translation>
    </message>
</context>
<context>
    <name>TakeControl</name>
    <message>
        <location filename="../../app/recording/TakeControl.cpp" line="+81"/>
        <source>%1 was not found.
Plug in the device for recording.</source>
        <translation>%1 est introuvable.
Branchez l’appareil pour enregistrer.</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>%1 has been unplugged.
Current recording was cancelled.</source>
        <translation>%1 a été débranché.
L’enregistrement en cours a été annulé.</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>No microphone is connected, so nothing was recorded.
Plug in %1 or another microphone.</source>
        <translation>Aucun microphone n’est branché, rien n’a donc été enregistré.
Branchez %1 ou un autre microphone.</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Error</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <location line="+101"/>
        <source>Failed to start recording, error %1</source>
        <translation>Impossible de démarrer l’enregistrement, erreur %1</translation>
    </message>
    <message>
        <location line="+54"/>
        <source>Rec and upload function is available for the normal quality Mp3 recordings only.</source>
        <translation>La fonction « Enregistrer et mettre en ligne » n’est disponible que pour les enregistrements MP3 en qualité normale.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>You are not logged in to the upload server.</source>
        <translation>Vous n’êtes pas connecté au serveur de mise en ligne.</translation>
    </message>
</context>
<context>
    <name>UserMessages</name>
    <message>
        <location filename="../../app/shell/UserMessages.cpp" line="+43"/>
        <source>The link to your recording</source>
        <translation>Le lien vers votre enregistrement</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Copy link</source>
        <translation>Copier le lien</translation>
    </message>
    <message>
        <location line="+65"/>
        <source>The desktop did not let %1 put the link on the clipboard.</source>
        <translation>Le bureau n’a pas autorisé %1 à placer le lien dans le presse-papiers.</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <location filename="../../app/shell/main.cpp" line="+22"/>
        <source>Turns the device&apos;s button presses into voice messages.</source>
        <translation>Transforme les appuis sur les boutons de l’appareil en messages vocaux.</translation>
    </message>
</context>
</TS>
