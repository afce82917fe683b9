<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr">
<context>
    <name>AccessibleTexts</name>
    <message>
        <source>Document</source>
        <translation>Document</translation>
    </message>
    <message>
        <source>The document to be signed</source>
        <translation>Le document à signer</translation>
    </message>
    <message>
        <source>PDF page</source>
        <translation>Page du PDF</translation>
    </message>
    <message>
        <source>The page of the PDF shown; arrow keys scroll it</source>
        <translation>La page du PDF affichée&#xa0;; les flèches la font défiler</translation>
    </message>
    <message>
        <source>Shows the previous page of the PDF</source>
        <translation>Affiche la page précédente du PDF</translation>
    </message>
    <message>
        <source>Shows the next page of the PDF</source>
        <translation>Affiche la page suivante du PDF</translation>
    </message>
    <message>
        <source>The page shown and the number of pages</source>
        <translation>La page affichée et le nombre de pages</translation>
    </message>
    <message>
        <source>Document text</source>
        <translation>Texte du document</translation>
    </message>
    <message>
        <source>The text to be signed; characters that hide or reorder text are shown as [U+…] codes</source>
        <translation>Le texte à signer&#xa0;; les caractères qui masquent ou réordonnent le texte apparaissent sous forme de codes [U+…]</translation>
    </message>
    <message>
        <source>Why the document is not shown</source>
        <translation>Pourquoi le document n&apos;est pas affiché</translation>
    </message>
    <message>
        <source>The document&apos;s type, size and SHA-256 checksum</source>
        <translation>Type, taille et somme de contrôle SHA-256 du document</translation>
    </message>
    <message>
        <source>Signing certificate</source>
        <translation>Certificat de signature</translation>
    </message>
    <message>
        <source>The certificate on the card that will sign</source>
        <translation>Le certificat de la carte qui signera</translation>
    </message>
    <message>
        <source>Subject, issuer and validity of the signing certificate</source>
        <translation>Titulaire, émetteur et validité du certificat de signature</translation>
    </message>
    <message>
        <source>What signing makes of the document</source>
        <translation>Ce que la signature fait du document</translation>
    </message>
    <message>
        <source>PIN</source>
        <translation>PIN</translation>
    </message>
    <message>
        <source>The signing PIN of your card; its characters are not shown or read out</source>
        <translation>Le PIN de signature de votre carte&#xa0;; ses caractères ne sont ni affichés ni lus</translation>
    </message>
    <message>
        <source>Signs the document on the card with the PIN</source>
        <translation>Signe le document sur la carte avec le PIN</translation>
    </message>
    <message>
        <source>Status of the signing</source>
        <translation>État de la signature</translation>
    </message>
    <message>
        <source>This page has no text</source>
        <translation>Cette page ne contient pas de texte</translation>
    </message>
    <message>
        <source>What the card tells of the PIN before it is entered</source>
        <translation>Ce que la carte indique du PIN avant sa saisie</translation>
    </message>
    <message>
        <source>How long the signature can be checked: its level, and what happens when a step towards it fails</source>
        <translation>Combien de temps la signature peut être vérifiée&#xa0;: son niveau, et ce qui se passe si une étape échoue</translation>
    </message>
</context>
<context>
    <name>LongTermTexts</name>
    <message>
        <source>The signature will be basic (baseline B-B): it holds no trusted time, so it can be checked only while the certificate is valid.</source>
        <translation>La signature sera simple (baseline B-B)&#xa0;: elle ne contient aucune heure de confiance et ne peut donc être vérifiée que tant que le certificat est valide.</translation>
    </message>
    <message>
        <source>The signature will carry a trusted time from a time-stamping authority (baseline B-T).</source>
        <translation>La signature portera une heure de confiance fournie par une autorité d'horodatage (baseline B-T).</translation>
    </message>
    <message>
        <source>If no authority answers, nothing will be signed.</source>
        <translation>Si aucune autorité ne répond, rien ne sera signé.</translation>
    </message>
    <message>
        <source>If no authority answers, the signature will be basic (baseline B-B).</source>
        <translation>Si aucune autorité ne répond, la signature sera simple (baseline B-B).</translation>
    </message>
    <message>
        <source>A signature container holds no status of the certificates, so the signature will not reach baseline B-LT.</source>
        <translation>Un conteneur de signature ne contient pas le statut des certificats, la signature n'atteindra donc pas le niveau baseline B-LT.</translation>
    </message>
    <message>
        <source>The signature will carry a trusted time and the status of the certificates, so it can be checked after they expire (baseline B-LT).</source>
        <translation>La signature portera une heure de confiance et le statut des certificats, et pourra ainsi être vérifiée après leur expiration (baseline B-LT).</translation>
    </message>
    <message>
        <source>If no authority answers or the status cannot be had, nothing will be signed.</source>
        <translation>Si aucune autorité ne répond ou si le statut ne peut être obtenu, rien ne sera signé.</translation>
    </message>
    <message>
        <source>Without the status the signature will have a trusted time only (baseline B-T); if no authority answers, nothing will be signed.</source>
        <translation>Sans le statut, la signature n'aura qu'une heure de confiance (baseline B-T)&#xa0;; si aucune autorité ne répond, rien ne sera signé.</translation>
    </message>
    <message>
        <source>Without the status the signature will have a trusted time only (baseline B-T); if no authority answers, it will be basic (baseline B-B).</source>
        <translation>Sans le statut, la signature n'aura qu'une heure de confiance (baseline B-T)&#xa0;; si aucune autorité ne répond, elle sera simple (baseline B-B).</translation>
    </message>
    <message>
        <source>The signature is basic (baseline B-B).</source>
        <translation>La signature est simple (baseline B-B).</translation>
    </message>
    <message>
        <source>The signature is basic (baseline B-B), without a trusted time: %1</source>
        <translation>La signature est simple (baseline B-B), sans heure de confiance&#xa0;: %1</translation>
    </message>
    <message>
        <source>The signature has a trusted time (baseline B-T).</source>
        <translation>La signature a une heure de confiance (baseline B-T).</translation>
    </message>
    <message>
        <source>The signature has a trusted time (baseline B-T) but not the status of the certificates: %1</source>
        <translation>La signature a une heure de confiance (baseline B-T), mais pas le statut des certificats&#xa0;: %1</translation>
    </message>
    <message>
        <source>The signature has a trusted time and the status of the certificates (baseline B-LT).</source>
        <translation>La signature a une heure de confiance et le statut des certificats (baseline B-LT).</translation>
    </message>
    <message>
        <source>Nothing was signed: no trusted time could be had. %1</source>
        <translation>Rien n'a été signé&#xa0;: aucune heure de confiance n'a pu être obtenue. %1</translation>
    </message>
    <message>
        <source>Nothing was signed: the signing certificate or one above it is revoked. %1</source>
        <translation>Rien n'a été signé&#xa0;: le certificat de signature ou un certificat au-dessus de lui est révoqué. %1</translation>
    </message>
    <message>
        <source>Nothing was signed: the status of the certificates could not be had. %1</source>
        <translation>Rien n'a été signé&#xa0;: le statut des certificats n'a pas pu être obtenu. %1</translation>
    </message>
    <message>
        <source>The status of the certificates could not be added to the PDF.</source>
        <translation>Le statut des certificats n'a pas pu être ajouté au PDF.</translation>
    </message>
    <message>
        <source>The long-term signature settings cannot be used.</source>
        <translation>Les paramètres des signatures à long terme ne sont pas utilisables.</translation>
    </message>
    <message>
        <source>The service could not be reached.</source>
        <translation>Le service n'a pas pu être joint.</translation>
    </message>
    <message>
        <source>The service did not answer in time.</source>
        <translation>Le service n'a pas répondu à temps.</translation>
    </message>
    <message>
        <source>The answer was too large.</source>
        <translation>La réponse était trop volumineuse.</translation>
    </message>
    <message>
        <source>The answer cannot be read.</source>
        <translation>La réponse est illisible.</translation>
    </message>
    <message>
        <source>The time-stamping authority stamped something other than this signature.</source>
        <translation>L'autorité d'horodatage a horodaté autre chose que cette signature.</translation>
    </message>
    <message>
        <source>The time-stamping authority&apos;s answer was not for this request.</source>
        <translation>La réponse de l'autorité d'horodatage ne correspondait pas à cette demande.</translation>
    </message>
    <message>
        <source>The signature of the answer does not verify.</source>
        <translation>La signature de la réponse n'est pas valide.</translation>
    </message>
    <message>
        <source>The authority&apos;s certificate is not meant for time-stamping.</source>
        <translation>Le certificat de l'autorité n'est pas destiné à l'horodatage.</translation>
    </message>
    <message>
        <source>The certificate does not lead to a trusted certificate authority.</source>
        <translation>Le certificat ne mène à aucune autorité de certification de confiance.</translation>
    </message>
    <message>
        <source>The certificate is revoked.</source>
        <translation>Le certificat est révoqué.</translation>
    </message>
    <message>
        <source>The status of the certificate is unknown.</source>
        <translation>Le statut du certificat est inconnu.</translation>
    </message>
    <message>
        <source>The certificate names no service to check its status.</source>
        <translation>Le certificat n'indique aucun service pour vérifier son statut.</translation>
    </message>
</context>
<context>
    <name>PinTexts</name>
    <message>
        <source>Press Sign, then enter your PIN on the reader&apos;s keypad.</source>
        <translation>Appuyez sur «&#xa0;Signer&#xa0;», puis saisissez votre PIN sur le clavier du lecteur.</translation>
    </message>
    <message>
        <source>Enter your PIN and press Sign.</source>
        <translation>Saisissez votre PIN et appuyez sur «&#xa0;Signer&#xa0;».</translation>
    </message>
    <message>
        <source>The PIN was entered wrongly before: fewer tries are left.</source>
        <translation>Le PIN a déjà été mal saisi&#xa0;: il reste moins d'essais.</translation>
    </message>
    <message>
        <source>Last try: a wrong PIN will block the card.</source>
        <translation>Dernier essai&#xa0;: un PIN erroné bloquera la carte.</translation>
    </message>
    <message>
        <source>The PIN is blocked. Unblock it with the card&apos;s PUK in the card maker&apos;s PIN tool, then sign again.</source>
        <translation>Le PIN est bloqué. Débloquez-le avec le PUK de la carte dans l'outil PIN du fabricant de la carte, puis signez à nouveau.</translation>
    </message>
    <message>
        <source>Last try: a wrong PIN will block the card. Press Sign again to use it.</source>
        <translation>Dernier essai&#xa0;: un PIN erroné bloquera la carte. Appuyez à nouveau sur «&#xa0;Signer&#xa0;» pour l'utiliser.</translation>
    </message>
    <message>
        <source>Checking the PIN on the card…</source>
        <translation>Vérification du PIN sur la carte…</translation>
    </message>
    <message>
        <source>Enter the PIN on the reader&apos;s keypad.</source>
        <translation>Saisissez le PIN sur le clavier du lecteur.</translation>
    </message>
    <message>
        <source>Signing on the card…</source>
        <translation>Signature sur la carte…</translation>
    </message>
    <message>
        <source>Asking the time-stamping authority for a trusted time…</source>
        <translation>Demande d'une heure de confiance à l'autorité d'horodatage…</translation>
    </message>
    <message>
        <source>Collecting the certificates&apos; status for the signature…</source>
        <translation>Collecte du statut des certificats pour la signature…</translation>
    </message>
</context>
<context>
    <name>SignatureTexts</name>
    <message>
        <source>Signed by %1, %2: valid</source>
        <translation>Signé par %1, %2&#xa0;: valide</translation>
    </message>
    <message>
        <source>Signed by %1, %2: valid for the document as it was then</source>
        <translation>Signé par %1, %2&#xa0;: valide pour le document tel qu&apos;il était alors</translation>
    </message>
    <message>
        <source>Signed by %1, %2: INVALID: the document was changed after it</source>
        <translation>Signé par %1, %2&#xa0;: NON VALIDE&#xa0;: le document a été modifié ensuite</translation>
    </message>
    <message>
        <source>Signed by %1, %2: INVALID</source>
        <translation>Signé par %1, %2&#xa0;: NON VALIDE</translation>
    </message>
    <message>
        <source>(no name)</source>
        <translation>(sans nom)</translation>
    </message>
    <message>
        <source>(no time)</source>
        <translation>(sans heure)</translation>
    </message>
</context>
<context>
    <name>SigningTexts</name>
    <message numerus="yes">
        <source>Type: %1
Size: %2 bytes
SHA-256: %3</source>
        <translation>
            <numerusform>Type&#xa0;: %1
Taille&#xa0;: %2 octet
SHA-256&#xa0;: %3</numerusform>
            <numerusform>Type&#xa0;: %1
Taille&#xa0;: %2 octets
SHA-256&#xa0;: %3</numerusform>
        </translation>
    </message>
    <message>
        <source>The PDF&apos;s cross-references cannot be followed: the view may not show all of it.</source>
        <translation>Les références croisées du PDF ne peuvent pas être suivies&#xa0;: l&apos;affichage peut ne pas le montrer en entier.</translation>
    </message>
    <message>
        <source>The PDF has no end marker (%%EOF): the view may not show all of it.</source>
        <translation>Le PDF n&apos;a pas de marque de fin (%%EOF)&#xa0;: l&apos;affichage peut ne pas le montrer en entier.</translation>
    </message>
    <message numerus="yes">
        <source>The document holds %1 bytes after the revision that its last startxref points back to, which the view does not show.</source>
        <translation>
            <numerusform>Le document contient %1 octet après la révision vers laquelle renvoie son dernier startxref&#xa0;; l&apos;affichage ne le montre pas.</numerusform>
            <numerusform>Le document contient %1 octets après la révision vers laquelle renvoie son dernier startxref&#xa0;; l&apos;affichage ne les montre pas.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The document holds %1 bytes after the end of the PDF, which the view does not show.</source>
        <translation>
            <numerusform>Le document contient %1 octet après la fin du PDF&#xa0;; l&apos;affichage ne le montre pas.</numerusform>
            <numerusform>Le document contient %1 octets après la fin du PDF&#xa0;; l&apos;affichage ne les montre pas.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The document holds %1 bytes between the revisions of the PDF, which the view does not show.</source>
        <translation>
            <numerusform>Le document contient %1 octet entre les révisions du PDF&#xa0;; l&apos;affichage ne le montre pas.</numerusform>
            <numerusform>Le document contient %1 octets entre les révisions du PDF&#xa0;; l&apos;affichage ne les montre pas.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The document holds %1 bytes inside the revisions of the PDF that no cross-reference lists, which the view does not show.</source>
        <translation>
            <numerusform>Le document contient %1 octet à l&apos;intérieur des révisions du PDF qu&apos;aucune table de références ne mentionne&#xa0;; l&apos;affichage ne le montre pas.</numerusform>
            <numerusform>Le document contient %1 octets à l&apos;intérieur des révisions du PDF qu&apos;aucune table de références ne mentionne&#xa0;; l&apos;affichage ne les montre pas.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The text holds %1 characters that are invisible, control the output or change the direction of the text; they are shown as [U+…] codes.</source>
        <translation>
            <numerusform>Le texte contient %1 caractère invisible, de contrôle ou qui change le sens du texte&#xa0;; il est affiché sous forme de code [U+…].</numerusform>
            <numerusform>Le texte contient %1 caractères invisibles, de contrôle ou qui changent le sens du texte&#xa0;; ils sont affichés sous forme de codes [U+…].</numerusform>
        </translation>
    </message>
    <message>
        <source>The PDF will be signed as a PDF: the signature goes into it, unseen on its pages.</source>
        <translation>Le PDF sera signé en tant que PDF&#xa0;: la signature y est intégrée, invisible sur ses pages.</translation>
    </message>
    <message>
        <source>The PDF will be signed as a PDF: the signature goes into it, with a stamp on its last page.</source>
        <translation>Le PDF sera signé en tant que PDF&#xa0;: la signature y est intégrée, avec un tampon sur sa dernière page.</translation>
    </message>
    <message>
        <source>The PDF will be signed into a signature container (CMS) beside it, not as a PDF.</source>
        <translation>Le PDF sera signé dans un conteneur de signature (CMS) à part, et non en tant que PDF.</translation>
    </message>
    <message>
        <source>The document will be signed into a signature container (CMS).</source>
        <translation>Le document sera signé dans un conteneur de signature (CMS).</translation>
    </message>
    <message>
        <source>%1
Signatures it holds already:
%2</source>
        <translation>%1
Signatures déjà présentes&#xa0;:
%2</translation>
    </message>
    <message>
        <source>Subject: %1
Issuer: %2
Valid from %3 until %4</source>
        <translation>Titulaire&#xa0;: %1
Émetteur&#xa0;: %2
Valide du %3 au %4</translation>
    </message>
    <message>
        <source>Subject: %1
Issuer: %2
Valid from %3 until %4 (not valid now)</source>
        <translation>Titulaire&#xa0;: %1
Émetteur&#xa0;: %2
Valide du %3 au %4 (non valide actuellement)</translation>
    </message>
    <message>
        <source>Signed with the token&apos;s certificate. Press OK to finish.</source>
        <translation>Signé avec le certificat du jeton. Appuyez sur OK pour terminer.</translation>
    </message>
    <message>
        <source>Signed by %1. Press OK to finish.</source>
        <translation>Signé par %1. Appuyez sur OK pour terminer.</translation>
    </message>
    <message>
        <source>Wrong PIN</source>
        <translation>PIN erroné</translation>
    </message>
    <message>
        <source>Wrong PIN, 1 try left</source>
        <translation>PIN erroné, il reste 1&#xa0;essai</translation>
    </message>
    <message>
        <source>Wrong PIN, few tries left</source>
        <translation>PIN erroné, il reste peu d'essais</translation>
    </message>
    <message>
        <source>PIN blocked</source>
        <translation>PIN bloqué</translation>
    </message>
    <message>
        <source>Enter your PIN</source>
        <translation>Saisissez votre PIN</translation>
    </message>
    <message>
        <source>The PIN has the wrong length or characters</source>
        <translation>Le PIN n'a pas la bonne longueur ou contient des caractères non valides</translation>
    </message>
    <message>
        <source>The PIN has expired: change it first</source>
        <translation>Le PIN a expiré&#xa0;: changez-le d'abord</translation>
    </message>
    <message>
        <source>The token has no PIN yet: set one first</source>
        <translation>Le jeton n'a pas encore de PIN&#xa0;: définissez-en un d'abord</translation>
    </message>
    <message>
        <source>No token found: insert your card</source>
        <translation>Aucun jeton trouvé&#xa0;: insérez votre carte</translation>
    </message>
    <message>
        <source>Not logged in</source>
        <translation>Non connecté</translation>
    </message>
    <message>
        <source>The key on the token cannot make this signature</source>
        <translation>La clé du jeton ne peut pas produire cette signature</translation>
    </message>
    <message>
        <source>Cancelled at the card reader</source>
        <translation>Annulé sur le lecteur de carte</translation>
    </message>
    <message>
        <source>Out of memory</source>
        <translation>Mémoire insuffisante</translation>
    </message>
    <message>
        <source>No signing certificate on the token</source>
        <translation>Aucun certificat de signature sur le jeton</translation>
    </message>
    <message>
        <source>The signing certificate cannot be read</source>
        <translation>Le certificat de signature ne peut pas être lu</translation>
    </message>
    <message>
        <source>There is no document to sign</source>
        <translation>Il n'y a aucun document à signer</translation>
    </message>
    <message>
        <source>A time-stamping authority in the settings is not an http or https URL</source>
        <translation>Une autorité d'horodatage des paramètres n'est pas une URL http ou https</translation>
    </message>
    <message>
        <source>The long-term signature settings are not valid</source>
        <translation>Les paramètres des signatures à long terme ne sont pas valides</translation>
    </message>
    <message>
        <source>A long-term signature setting is not required, preferred or off</source>
        <translation>Un paramètre des signatures à long terme n'est ni required, ni preferred, ni off</translation>
    </message>
    <message>
        <source>The trust anchors in the settings are not an absolute path</source>
        <translation>Les ancres de confiance des paramètres ne sont pas un chemin absolu</translation>
    </message>
    <message>
        <source>The settings ask for a timestamp but name no time-stamping authority</source>
        <translation>Les paramètres demandent un horodatage mais ne nomment aucune autorité d'horodatage</translation>
    </message>
    <message>
        <source>The settings ask for validation data without a timestamp</source>
        <translation>Les paramètres demandent des données de validation sans horodatage</translation>
    </message>
    <message>
        <source>The trust anchors file in the settings cannot be used</source>
        <translation>Le fichier des ancres de confiance des paramètres n'est pas utilisable</translation>
    </message>
    <message>
        <source>The trust anchors file in the settings cannot be read</source>
        <translation>Le fichier des ancres de confiance des paramètres ne peut pas être lu</translation>
    </message>
</context>
<context>
    <name>torvel::signing_control::SigningWidget</name>
    <message>
        <source>Previous page</source>
        <translation>Page précédente</translation>
    </message>
    <message>
        <source>Next page</source>
        <translation>Page suivante</translation>
    </message>
    <message>
        <source>No document</source>
        <translation>Aucun document</translation>
    </message>
    <message>
        <source>Signing certificate</source>
        <translation>Certificat de signature</translation>
    </message>
    <message>
        <source>&amp;PIN:</source>
        <translation>&amp;PIN&#xa0;:</translation>
    </message>
    <message>
        <source>&amp;Sign</source>
        <translation>&amp;Signer</translation>
    </message>
    <message>
        <source>This document cannot be shown: check its type, size and SHA-256.</source>
        <translation>Ce document ne peut pas être affiché&#xa0;: vérifiez son type, sa taille et son SHA-256.</translation>
    </message>
    <message>
        <source>This PDF document cannot be shown.</source>
        <translation>Ce document PDF ne peut pas être affiché.</translation>
    </message>
    <message>
        <source>Page %1 of %2</source>
        <translation>Page %1 sur %2</translation>
    </message>
    <message>
        <source>This page cannot be shown</source>
        <translation>Cette page ne peut pas être affichée</translation>
    </message>
    <message>
        <source>No certificate</source>
        <translation>Aucun certificat</translation>
    </message>
    <message>
        <source>Reading the document…</source>
        <translation>Lecture du document…</translation>
    </message>
    <message>
        <source>This document is too large to be read here.</source>
        <translation>Ce document est trop volumineux pour être lu ici.</translation>
    </message>
    <message>
        <source>Reading the card…</source>
        <translation>Lecture de la carte…</translation>
    </message>
</context>
</TS>
