<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>AccessibleTexts</name>
    <message>
        <source>Document</source>
        <translation>Dokument</translation>
    </message>
    <message>
        <source>The document to be signed</source>
        <translation>Das zu signierende Dokument</translation>
    </message>
    <message>
        <source>PDF page</source>
        <translation>PDF-Seite</translation>
    </message>
    <message>
        <source>The page of the PDF shown; arrow keys scroll it</source>
        <translation>Die angezeigte Seite des PDF; die Pfeiltasten scrollen sie</translation>
    </message>
    <message>
        <source>Shows the previous page of the PDF</source>
        <translation>Zeigt die vorherige Seite des PDF</translation>
    </message>
    <message>
        <source>Shows the next page of the PDF</source>
        <translation>Zeigt die nächste Seite des PDF</translation>
    </message>
    <message>
        <source>The page shown and the number of pages</source>
        <translation>Die angezeigte Seite und die Anzahl der Seiten</translation>
    </message>
    <message>
        <source>Document text</source>
        <translation>Text des Dokuments</translation>
    </message>
    <message>
        <source>The text to be signed; characters that hide or reorder text are shown as [U+…] codes</source>
        <translation>Der zu signierende Text; Zeichen, die Text verbergen oder umordnen, erscheinen als [U+…]-Codes</translation>
    </message>
    <message>
        <source>Why the document is not shown</source>
        <translation>Warum das Dokument nicht angezeigt wird</translation>
    </message>
    <message>
        <source>The document&apos;s type, size and SHA-256 checksum</source>
        <translation>Typ, Größe und SHA-256-Prüfsumme des Dokuments</translation>
    </message>
    <message>
        <source>Signing certificate</source>
        <translation>Signaturzertifikat</translation>
    </message>
    <message>
        <source>The certificate on the card that will sign</source>
        <translation>Das Zertifikat auf der Karte, mit dem signiert wird</translation>
    </message>
    <message>
        <source>Subject, issuer and validity of the signing certificate</source>
        <translation>Inhaber, Aussteller und Gültigkeit des Signaturzertifikats</translation>
    </message>
    <message>
        <source>What signing makes of the document</source>
        <translation>Was das Signieren aus dem Dokument macht</translation>
    </message>
    <message>
        <source>PIN</source>
        <translation>PIN</translation>
    </message>
    <message>
        <source>The signing PIN of your card; its characters are not shown or read out</source>
        <translation>Die Signatur-PIN Ihrer Karte; ihre Zeichen werden weder angezeigt noch vorgelesen</translation>
    </message>
    <message>
        <source>Signs the document on the card with the PIN</source>
        <translation>Signiert das Dokument mit der PIN auf der Karte</translation>
    </message>
    <message>
        <source>Status of the signing</source>
        <translation>Stand der Signatur</translation>
    </message>
    <message>
        <source>This page has no text</source>
        <translation>Diese Seite enthält keinen Text</translation>
    </message>
    <message>
        <source>What the card tells of the PIN before it is entered</source>
        <translation>Was die Karte vor der Eingabe über die PIN meldet</translation>
    </message>
    <message>
        <source>How long the signature can be checked: its level, and what happens when a step towards it fails</source>
        <translation>Wie lange die Signatur prüfbar bleibt: ihre Stufe und was geschieht, wenn ein Schritt dorthin fehlschlägt</translation>
    </message>
</context>
<context>
    <name>LongTermTexts</name>
    <message>
        <source>The signature will be basic (baseline B-B): it holds no trusted time, so it can be checked only while the certificate is valid.</source>
        <translation>Die Signatur wird einfach (Baseline B-B): Sie enthält keine vertrauenswürdige Zeit und ist daher nur prüfbar, solange das Zertifikat gültig ist.</translation>
    </message>
    <message>
        <source>The signature will carry a trusted time from a time-stamping authority (baseline B-T).</source>
        <translation>Die Signatur erhält eine vertrauenswürdige Zeit von einem Zeitstempeldienst (Baseline B-T).</translation>
    </message>
    <message>
        <source>If no authority answers, nothing will be signed.</source>
        <translation>Antwortet kein Zeitstempeldienst, wird nichts signiert.</translation>
    </message>
    <message>
        <source>If no authority answers, the signature will be basic (baseline B-B).</source>
        <translation>Antwortet kein Zeitstempeldienst, wird die Signatur einfach (Baseline B-B).</translation>
    </message>
    <message>
        <source>A signature container holds no status of the certificates, so the signature will not reach baseline B-LT.</source>
        <translation>Ein Signaturcontainer enthält keinen Status der Zertifikate, daher erreicht die Signatur nicht Baseline B-LT.</translation>
    </message>
    <message>
        <source>The signature will carry a trusted time and the status of the certificates, so it can be checked after they expire (baseline B-LT).</source>
        <translation>Die Signatur erhält eine vertrauenswürdige Zeit und den Status der Zertifikate und bleibt so auch nach deren Ablauf prüfbar (Baseline B-LT).</translation>
    </message>
    <message>
        <source>If no authority answers or the status cannot be had, nothing will be signed.</source>
        <translation>Antwortet kein Zeitstempeldienst oder ist der Status nicht zu erhalten, wird nichts signiert.</translation>
    </message>
    <message>
        <source>Without the status the signature will have a trusted time only (baseline B-T); if no authority answers, nothing will be signed.</source>
        <translation>Ohne den Status erhält die Signatur nur eine vertrauenswürdige Zeit (Baseline B-T); antwortet kein Zeitstempeldienst, wird nichts signiert.</translation>
    </message>
    <message>
        <source>Without the status the signature will have a trusted time only (baseline B-T); if no authority answers, it will be basic (baseline B-B).</source>
        <translation>Ohne den Status erhält die Signatur nur eine vertrauenswürdige Zeit (Baseline B-T); antwortet kein Zeitstempeldienst, wird sie einfach (Baseline B-B).</translation>
    </message>
    <message>
        <source>The signature is basic (baseline B-B).</source>
        <translation>Die Signatur ist einfach (Baseline B-B).</translation>
    </message>
    <message>
        <source>The signature is basic (baseline B-B), without a trusted time: %1</source>
        <translation>Die Signatur ist einfach (Baseline B-B), ohne vertrauenswürdige Zeit: %1</translation>
    </message>
    <message>
        <source>The signature has a trusted time (baseline B-T).</source>
        <translation>Die Signatur hat eine vertrauenswürdige Zeit (Baseline B-T).</translation>
    </message>
    <message>
        <source>The signature has a trusted time (baseline B-T) but not the status of the certificates: %1</source>
        <translation>Die Signatur hat eine vertrauenswürdige Zeit (Baseline B-T), aber nicht den Status der Zertifikate: %1</translation>
    </message>
    <message>
        <source>The signature has a trusted time and the status of the certificates (baseline B-LT).</source>
        <translation>Die Signatur hat eine vertrauenswürdige Zeit und den Status der Zertifikate (Baseline B-LT).</translation>
    </message>
    <message>
        <source>Nothing was signed: no trusted time could be had. %1</source>
        <translation>Es wurde nichts signiert: Es war keine vertrauenswürdige Zeit zu erhalten. %1</translation>
    </message>
    <message>
        <source>Nothing was signed: the signing certificate or one above it is revoked. %1</source>
        <translation>Es wurde nichts signiert: Das Signaturzertifikat oder eines darüber ist widerrufen. %1</translation>
    </message>
    <message>
        <source>Nothing was signed: the status of the certificates could not be had. %1</source>
        <translation>Es wurde nichts signiert: Der Status der Zertifikate war nicht zu erhalten. %1</translation>
    </message>
    <message>
        <source>The status of the certificates could not be added to the PDF.</source>
        <translation>Der Status der Zertifikate konnte dem PDF nicht hinzugefügt werden.</translation>
    </message>
    <message>
        <source>The long-term signature settings cannot be used.</source>
        <translation>Die Einstellungen für langfristig prüfbare Signaturen sind nicht verwendbar.</translation>
    </message>
    <message>
        <source>The service could not be reached.</source>
        <translation>Der Dienst war nicht erreichbar.</translation>
    </message>
    <message>
        <source>The service did not answer in time.</source>
        <translation>Der Dienst hat nicht rechtzeitig geantwortet.</translation>
    </message>
    <message>
        <source>The answer was too large.</source>
        <translation>Die Antwort war zu groß.</translation>
    </message>
    <message>
        <source>The answer cannot be read.</source>
        <translation>Die Antwort ist nicht lesbar.</translation>
    </message>
    <message>
        <source>The time-stamping authority stamped something other than this signature.</source>
        <translation>Der Zeitstempeldienst hat etwas anderes als diese Signatur gestempelt.</translation>
    </message>
    <message>
        <source>The time-stamping authority&apos;s answer was not for this request.</source>
        <translation>Die Antwort des Zeitstempeldienstes gehörte nicht zu dieser Anfrage.</translation>
    </message>
    <message>
        <source>The signature of the answer does not verify.</source>
        <translation>Die Signatur der Antwort ist nicht gültig.</translation>
    </message>
    <message>
        <source>The authority&apos;s certificate is not meant for time-stamping.</source>
        <translation>Das Zertifikat des Dienstes ist nicht für Zeitstempel bestimmt.</translation>
    </message>
    <message>
        <source>The certificate does not lead to a trusted certificate authority.</source>
        <translation>Das Zertifikat führt zu keiner vertrauenswürdigen Zertifizierungsstelle.</translation>
    </message>
    <message>
        <source>The certificate is revoked.</source>
        <translation>Das Zertifikat ist widerrufen.</translation>
    </message>
    <message>
        <source>The status of the certificate is unknown.</source>
        <translation>Der Status des Zertifikats ist unbekannt.</translation>
    </message>
    <message>
        <source>The certificate names no service to check its status.</source>
        <translation>Das Zertifikat nennt keinen Dienst zur Prüfung seines Status.</translation>
    </message>
</context>
<context>
    <name>PinTexts</name>
    <message>
        <source>Press Sign, then enter your PIN on the reader&apos;s keypad.</source>
        <translation>Drücken Sie „Signieren“ und geben Sie dann Ihre PIN am Tastenfeld des Lesers ein.</translation>
    </message>
    <message>
        <source>Enter your PIN and press Sign.</source>
        <translation>Geben Sie Ihre PIN ein und drücken Sie „Signieren“.</translation>
    </message>
    <message>
        <source>The PIN was entered wrongly before: fewer tries are left.</source>
        <translation>Die PIN wurde zuvor falsch eingegeben: Es bleiben weniger Versuche.</translation>
    </message>
    <message>
        <source>Last try: a wrong PIN will block the card.</source>
        <translation>Letzter Versuch: Eine falsche PIN sperrt die Karte.</translation>
    </message>
    <message>
        <source>The PIN is blocked. Unblock it with the card&apos;s PUK in the card maker&apos;s PIN tool, then sign again.</source>
        <translation>Die PIN ist gesperrt. Entsperren Sie sie mit der PUK der Karte im PIN-Programm des Kartenherstellers und signieren Sie dann erneut.</translation>
    </message>
    <message>
        <source>Last try: a wrong PIN will block the card. Press Sign again to use it.</source>
        <translation>Letzter Versuch: Eine falsche PIN sperrt die Karte. Drücken Sie erneut „Signieren“, um ihn zu nutzen.</translation>
    </message>
    <message>
        <source>Checking the PIN on the card…</source>
        <translation>Die PIN wird auf der Karte geprüft…</translation>
    </message>
    <message>
        <source>Enter the PIN on the reader&apos;s keypad.</source>
        <translation>Geben Sie die PIN am Tastenfeld des Lesers ein.</translation>
    </message>
    <message>
        <source>Signing on the card…</source>
        <translation>Auf der Karte wird signiert…</translation>
    </message>
    <message>
        <source>Asking the time-stamping authority for a trusted time…</source>
        <translation>Der Zeitstempeldienst wird nach einer vertrauenswürdigen Zeit gefragt…</translation>
    </message>
    <message>
        <source>Collecting the certificates&apos; status for the signature…</source>
        <translation>Der Status der Zertifikate wird für die Signatur gesammelt…</translation>
    </message>
</context>
<context>
    <name>SignatureTexts</name>
    <message>
        <source>Signed by %1, %2: valid</source>
        <translation>Signiert von %1, %2: gültig</translation>
    </message>
    <message>
        <source>Signed by %1, %2: valid for the document as it was then</source>
        <translation>Signiert von %1, %2: gültig für das Dokument in seinem damaligen Stand</translation>
    </message>
    <message>
        <source>Signed by %1, %2: INVALID: the document was changed after it</source>
        <translation>Signiert von %1, %2: UNGÜLTIG: Das Dokument wurde danach geändert</translation>
    </message>
    <message>
        <source>Signed by %1, %2: INVALID</source>
        <translation>Signiert von %1, %2: UNGÜLTIG</translation>
    </message>
    <message>
        <source>(no name)</source>
        <translation>(ohne Namen)</translation>
    </message>
    <message>
        <source>(no time)</source>
        <translation>(ohne Zeitangabe)</translation>
    </message>
</context>
<context>
    <name>SigningTexts</name>
    <message numerus="yes">
        <source>Type: %1
Size: %2 bytes
SHA-256: %3</source>
        <translation>
            <numerusform>Typ: %1
Größe: %2 Byte
SHA-256: %3</numerusform>
            <numerusform>Typ: %1
Größe: %2 Byte
SHA-256: %3</numerusform>
        </translation>
    </message>
    <message>
        <source>The PDF&apos;s cross-references cannot be followed: the view may not show all of it.</source>
        <translation>Den Querverweisen des PDF kann nicht gefolgt werden: Die Ansicht zeigt es womöglich nicht vollständig.</translation>
    </message>
    <message>
        <source>The PDF has no end marker (%%EOF): the view may not show all of it.</source>
        <translation>Das PDF hat keine Endmarke (%%EOF): Die Ansicht zeigt es womöglich nicht vollständig.</translation>
    </message>
    <message numerus="yes">
        <source>The document holds %1 bytes after the revision that its last startxref points back to, which the view does not show.</source>
        <translation>
            <numerusform>Das Dokument enthält %1 Byte nach der Revision, auf die sein letztes startxref zurückverweist; die Ansicht zeigt es nicht.</numerusform>
            <numerusform>Das Dokument enthält %1 Byte nach der Revision, auf die sein letztes startxref zurückverweist; die Ansicht zeigt sie nicht.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The document holds %1 bytes after the end of the PDF, which the view does not show.</source>
        <translation>
            <numerusform>Das Dokument enthält %1 Byte nach dem Ende des PDF; die Ansicht zeigt es nicht.</numerusform>
            <numerusform>Das Dokument enthält %1 Byte nach dem Ende des PDF; die Ansicht zeigt sie nicht.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The document holds %1 bytes between the revisions of the PDF, which the view does not show.</source>
        <translation>
            <numerusform>Das Dokument enthält %1 Byte zwischen den Revisionen des PDF; die Ansicht zeigt es nicht.</numerusform>
            <numerusform>Das Dokument enthält %1 Byte zwischen den Revisionen des PDF; die Ansicht zeigt sie nicht.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The document holds %1 bytes inside the revisions of the PDF that no cross-reference lists, which the view does not show.</source>
        <translation>
            <numerusform>Das Dokument enthält %1 Byte innerhalb der Revisionen des PDF, das kein Querverweis aufführt; die Ansicht zeigt es nicht.</numerusform>
            <numerusform>Das Dokument enthält %1 Byte innerhalb der Revisionen des PDF, die kein Querverweis aufführt; die Ansicht zeigt sie nicht.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The text holds %1 characters that are invisible, control the output or change the direction of the text; they are shown as [U+…] codes.</source>
        <translation>
            <numerusform>Der Text enthält %1 Zeichen, das unsichtbar ist, die Ausgabe steuert oder die Schreibrichtung ändert; es wird als [U+…]-Code angezeigt.</numerusform>
            <numerusform>Der Text enthält %1 Zeichen, die unsichtbar sind, die Ausgabe steuern oder die Schreibrichtung ändern; sie werden als [U+…]-Codes angezeigt.</numerusform>
        </translation>
    </message>
    <message>
        <source>The PDF will be signed as a PDF: the signature goes into it, unseen on its pages.</source>
        <translation>Das PDF wird als PDF signiert: Die Signatur kommt hinein, unsichtbar auf seinen Seiten.</translation>
    </message>
    <message>
        <source>The PDF will be signed as a PDF: the signature goes into it, with a stamp on its last page.</source>
        <translation>Das PDF wird als PDF signiert: Die Signatur kommt hinein, mit einem Stempel auf der letzten Seite.</translation>
    </message>
    <message>
        <source>The PDF will be signed into a signature container (CMS) beside it, not as a PDF.</source>
        <translation>Das PDF wird in einen eigenen Signaturcontainer (CMS) signiert, nicht als PDF.</translation>
    </message>
    <message>
        <source>The document will be signed into a signature container (CMS).</source>
        <translation>Das Dokument wird in einen Signaturcontainer (CMS) signiert.</translation>
    </message>
    <message>
        <source>%1
Signatures it holds already:
%2</source>
        <translation>%1
Bereits enthaltene Signaturen:
%2</translation>
    </message>
    <message>
        <source>Subject: %1
Issuer: %2
Valid from %3 until %4</source>
        <translation>Inhaber: %1
Aussteller: %2
Gültig von %3 bis %4</translation>
    </message>
    <message>
        <source>Subject: %1
Issuer: %2
Valid from %3 until %4 (not valid now)</source>
        <translation>Inhaber: %1
Aussteller: %2
Gültig von %3 bis %4 (derzeit nicht gültig)</translation>
    </message>
    <message>
        <source>Signed with the token&apos;s certificate. Press OK to finish.</source>
        <translation>Mit dem Zertifikat des Tokens signiert. Drücken Sie OK zum Abschließen.</translation>
    </message>
    <message>
        <source>Signed by %1. Press OK to finish.</source>
        <translation>Signiert von %1. Drücken Sie OK zum Abschließen.</translation>
    </message>
    <message>
        <source>Wrong PIN</source>
        <translation>Falsche PIN</translation>
    </message>
    <message>
        <source>Wrong PIN, 1 try left</source>
        <translation>Falsche PIN, noch 1 Versuch</translation>
    </message>
    <message>
        <source>Wrong PIN, few tries left</source>
        <translation>Falsche PIN, nur noch wenige Versuche</translation>
    </message>
    <message>
        <source>PIN blocked</source>
        <translation>PIN gesperrt</translation>
    </message>
    <message>
        <source>Enter your PIN</source>
        <translation>Geben Sie Ihre PIN ein</translation>
    </message>
    <message>
        <source>The PIN has the wrong length or characters</source>
        <translation>Die PIN hat die falsche Länge oder falsche Zeichen</translation>
    </message>
    <message>
        <source>The PIN has expired: change it first</source>
        <translation>Die PIN ist abgelaufen: Ändern Sie sie zuerst</translation>
    </message>
    <message>
        <source>The token has no PIN yet: set one first</source>
        <translation>Das Token hat noch keine PIN: Legen Sie zuerst eine fest</translation>
    </message>
    <message>
        <source>No token found: insert your card</source>
        <translation>Kein Token gefunden: Stecken Sie Ihre Karte ein</translation>
    </message>
    <message>
        <source>Not logged in</source>
        <translation>Nicht angemeldet</translation>
    </message>
    <message>
        <source>The key on the token cannot make this signature</source>
        <translation>Der Schlüssel auf dem Token kann diese Signatur nicht erstellen</translation>
    </message>
    <message>
        <source>Cancelled at the card reader</source>
        <translation>Am Kartenleser abgebrochen</translation>
    </message>
    <message>
        <source>Out of memory</source>
        <translation>Nicht genügend Speicher</translation>
    </message>
    <message>
        <source>No signing certificate on the token</source>
        <translation>Kein Signaturzertifikat auf dem Token</translation>
    </message>
    <message>
        <source>The signing certificate cannot be read</source>
        <translation>Das Signaturzertifikat kann nicht gelesen werden</translation>
    </message>
    <message>
        <source>There is no document to sign</source>
        <translation>Es gibt kein Dokument zum Signieren</translation>
    </message>
    <message>
        <source>A time-stamping authority in the settings is not an http or https URL</source>
        <translation>Ein Zeitstempeldienst in den Einstellungen ist keine http- oder https-URL</translation>
    </message>
    <message>
        <source>The long-term signature settings are not valid</source>
        <translation>Die Einstellungen für langfristig prüfbare Signaturen sind ungültig</translation>
    </message>
    <message>
        <source>A long-term signature setting is not required, preferred or off</source>
        <translation>Eine Einstellung für langfristig prüfbare Signaturen ist nicht required, preferred oder off</translation>
    </message>
    <message>
        <source>The trust anchors in the settings are not an absolute path</source>
        <translation>Die Vertrauensanker in den Einstellungen sind kein absoluter Pfad</translation>
    </message>
    <message>
        <source>The settings ask for a timestamp but name no time-stamping authority</source>
        <translation>Die Einstellungen verlangen einen Zeitstempel, nennen aber keinen Zeitstempeldienst</translation>
    </message>
    <message>
        <source>The settings ask for validation data without a timestamp</source>
        <translation>Die Einstellungen verlangen Validierungsdaten ohne Zeitstempel</translation>
    </message>
    <message>
        <source>The trust anchors file in the settings cannot be used</source>
        <translation>Die Datei der Vertrauensanker in den Einstellungen ist nicht verwendbar</translation>
    </message>
    <message>
        <source>The trust anchors file in the settings cannot be read</source>
        <translation>Die Datei der Vertrauensanker in den Einstellungen ist nicht lesbar</translation>
    </message>
</context>
<context>
    <name>torvel::signing_control::SigningWidget</name>
    <message>
        <source>Previous page</source>
        <translation>Vorherige Seite</translation>
    </message>
    <message>
        <source>Next page</source>
        <translation>Nächste Seite</translation>
    </message>
    <message>
        <source>No document</source>
        <translation>Kein Dokument</translation>
    </message>
    <message>
        <source>Signing certificate</source>
        <translation>Signaturzertifikat</translation>
    </message>
    <message>
        <source>&amp;PIN:</source>
        <translation>&amp;PIN:</translation>
    </message>
    <message>
        <source>&amp;Sign</source>
        <translation>&amp;Signieren</translation>
    </message>
    <message>
        <source>This document cannot be shown: check its type, size and SHA-256.</source>
        <translation>Dieses Dokument kann nicht angezeigt werden: Prüfen Sie Typ, Größe und SHA-256.</translation>
    </message>
    <message>
        <source>This PDF document cannot be shown.</source>
        <translation>Dieses PDF-Dokument kann nicht angezeigt werden.</translation>
    </message>
    <message>
        <source>Page %1 of %2</source>
        <translation>Seite %1 von %2</translation>
    </message>
    <message>
        <source>This page cannot be shown</source>
        <translation>Diese Seite kann nicht angezeigt werden</translation>
    </message>
    <message>
        <source>No certificate</source>
        <translation>Kein Zertifikat</translation>
    </message>
    <message>
        <source>Reading the document…</source>
        <translation>Das Dokument wird gelesen…</translation>
    </message>
    <message>
        <source>This document is too large to be read here.</source>
        <translation>Dieses Dokument ist zu groß, um hier gelesen zu werden.</translation>
    </message>
    <message>
        <source>Reading the card…</source>
        <translation>Die Karte wird gelesen…</translation>
    </message>
</context>
</TS>
