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
