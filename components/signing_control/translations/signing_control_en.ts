<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>AccessibleTexts</name>
    <message>
        <source>Document</source>
        <translation></translation>
    </message>
    <message>
        <source>The document to be signed</source>
        <translation></translation>
    </message>
    <message>
        <source>PDF page</source>
        <translation></translation>
    </message>
    <message>
        <source>The page of the PDF shown; arrow keys scroll it</source>
        <translation></translation>
    </message>
    <message>
        <source>Shows the previous page of the PDF</source>
        <translation></translation>
    </message>
    <message>
        <source>Shows the next page of the PDF</source>
        <translation></translation>
    </message>
    <message>
        <source>The page shown and the number of pages</source>
        <translation></translation>
    </message>
    <message>
        <source>Document text</source>
        <translation></translation>
    </message>
    <message>
        <source>The text to be signed; characters that hide or reorder text are shown as [U+…] codes</source>
        <translation></translation>
    </message>
    <message>
        <source>Why the document is not shown</source>
        <translation></translation>
    </message>
    <message>
        <source>The document&apos;s type, size and SHA-256 checksum</source>
        <translation></translation>
    </message>
    <message>
        <source>Signing certificate</source>
        <translation></translation>
    </message>
    <message>
        <source>The certificate on the card that will sign</source>
        <translation></translation>
    </message>
    <message>
        <source>Subject, issuer and validity of the signing certificate</source>
        <translation></translation>
    </message>
    <message>
        <source>What signing makes of the document</source>
        <translation></translation>
    </message>
    <message>
        <source>PIN</source>
        <translation></translation>
    </message>
    <message>
        <source>The signing PIN of your card; its characters are not shown or read out</source>
        <translation></translation>
    </message>
    <message>
        <source>Signs the document on the card with the PIN</source>
        <translation></translation>
    </message>
    <message>
        <source>Status of the signing</source>
        <translation></translation>
    </message>
    <message>
        <source>This page has no text</source>
        <translation></translation>
    </message>
    <message>
        <source>What the card tells of the PIN before it is entered</source>
        <translation></translation>
    </message>
    <message>
        <source>How long the signature can be checked: its level, and what happens when a step towards it fails</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LongTermTexts</name>
    <message>
        <source>The signature will be basic (baseline B-B): it holds no trusted time, so it can be checked only while the certificate is valid.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The signature will carry a trusted time from a time-stamping authority (baseline B-T).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>If no authority answers, nothing will be signed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>If no authority answers, the signature will be basic (baseline B-B).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A signature container holds no status of the certificates, so the signature will not reach baseline B-LT.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The signature will carry a trusted time and the status of the certificates, so it can be checked after they expire (baseline B-LT).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>If no authority answers or the status cannot be had, nothing will be signed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Without the status the signature will have a trusted time only (baseline B-T); if no authority answers, nothing will be signed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Without the status the signature will have a trusted time only (baseline B-T); if no authority answers, it will be basic (baseline B-B).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The signature is basic (baseline B-B).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The signature is basic (baseline B-B), without a trusted time: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The signature has a trusted time (baseline B-T).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The signature has a trusted time (baseline B-T) but not the status of the certificates: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The signature has a trusted time and the status of the certificates (baseline B-LT).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing was signed: no trusted time could be had. %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing was signed: the signing certificate or one above it is revoked. %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing was signed: the status of the certificates could not be had. %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The status of the certificates could not be added to the PDF.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The long-term signature settings cannot be used.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The service could not be reached.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The service did not answer in time.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The answer was too large.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The answer cannot be read.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The time-stamping authority stamped something other than this signature.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The time-stamping authority&apos;s answer was not for this request.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The signature of the answer does not verify.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The authority&apos;s certificate is not meant for time-stamping.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The certificate does not lead to a trusted certificate authority.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The certificate is revoked.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The status of the certificate is unknown.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The certificate names no service to check its status.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PinTexts</name>
    <message>
        <source>Press Sign, then enter your PIN on the reader&apos;s keypad.</source>
        <translation></translation>
    </message>
    <message>
        <source>Enter your PIN and press Sign.</source>
        <translation></translation>
    </message>
    <message>
        <source>The PIN was entered wrongly before: fewer tries are left.</source>
        <translation></translation>
    </message>
    <message>
        <source>Last try: a wrong PIN will block the card.</source>
        <translation></translation>
    </message>
    <message>
        <source>The PIN is blocked. Unblock it with the card&apos;s PUK in the card maker&apos;s PIN tool, then sign again.</source>
        <translation></translation>
    </message>
    <message>
        <source>Last try: a wrong PIN will block the card. Press Sign again to use it.</source>
        <translation></translation>
    </message>
    <message>
        <source>Checking the PIN on the card…</source>
        <translation></translation>
    </message>
    <message>
        <source>Enter the PIN on the reader&apos;s keypad.</source>
        <translation></translation>
    </message>
    <message>
        <source>Signing on the card…</source>
        <translation></translation>
    </message>
    <message>
        <source>Asking the time-stamping authority for a trusted time…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Collecting the certificates&apos; status for the signature…</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SignatureTexts</name>
    <message>
        <source>Signed by %1, %2: valid</source>
        <translation></translation>
    </message>
    <message>
        <source>Signed by %1, %2: valid for the document as it was then</source>
        <translation></translation>
    </message>
    <message>
        <source>Signed by %1, %2: INVALID: the document was changed after it</source>
        <translation></translation>
    </message>
    <message>
        <source>Signed by %1, %2: INVALID</source>
        <translation></translation>
    </message>
    <message>
        <source>(no name)</source>
        <translation></translation>
    </message>
    <message>
        <source>(no time)</source>
        <translation></translation>
    </message>
</context>
<context>
    <name>SigningTexts</name>
    <message numerus="yes">
        <source>Type: %1
Size: %2 bytes
SHA-256: %3</source>
        <translation>
            <numerusform>Type: %1
Size: %2 byte
SHA-256: %3</numerusform>
            <numerusform>Type: %1
Size: %2 bytes
SHA-256: %3</numerusform>
        </translation>
    </message>
    <message>
        <source>The PDF&apos;s cross-references cannot be followed: the view may not show all of it.</source>
        <translation></translation>
    </message>
    <message>
        <source>The PDF has no end marker (%%EOF): the view may not show all of it.</source>
        <translation></translation>
    </message>
    <message numerus="yes">
        <source>The document holds %1 bytes after the revision that its last startxref points back to, which the view does not show.</source>
        <translation>
            <numerusform>The document holds %1 byte after the revision that its last startxref points back to, which the view does not show.</numerusform>
            <numerusform>The document holds %1 bytes after the revision that its last startxref points back to, which the view does not show.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The document holds %1 bytes after the end of the PDF, which the view does not show.</source>
        <translation>
            <numerusform>The document holds %1 byte after the end of the PDF, which the view does not show.</numerusform>
            <numerusform>The document holds %1 bytes after the end of the PDF, which the view does not show.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The document holds %1 bytes between the revisions of the PDF, which the view does not show.</source>
        <translation>
            <numerusform>The document holds %1 byte between the revisions of the PDF, which the view does not show.</numerusform>
            <numerusform>The document holds %1 bytes between the revisions of the PDF, which the view does not show.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The document holds %1 bytes inside the revisions of the PDF that no cross-reference lists, which the view does not show.</source>
        <translation>
            <numerusform>The document holds %1 byte inside the revisions of the PDF that no cross-reference lists, which the view does not show.</numerusform>
            <numerusform>The document holds %1 bytes inside the revisions of the PDF that no cross-reference lists, which the view does not show.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The text holds %1 characters that are invisible, control the output or change the direction of the text; they are shown as [U+…] codes.</source>
        <translation>
            <numerusform>The text holds %1 character that is invisible, controls the output or changes the direction of the text; it is shown as a [U+…] code.</numerusform>
            <numerusform>The text holds %1 characters that are invisible, control the output or change the direction of the text; they are shown as [U+…] codes.</numerusform>
        </translation>
    </message>
    <message>
        <source>The PDF will be signed as a PDF: the signature goes into it, unseen on its pages.</source>
        <translation></translation>
    </message>
    <message>
        <source>The PDF will be signed as a PDF: the signature goes into it, with a stamp on its last page.</source>
        <translation></translation>
    </message>
    <message>
        <source>The PDF will be signed into a signature container (CMS) beside it, not as a PDF.</source>
        <translation></translation>
    </message>
    <message>
        <source>The document will be signed into a signature container (CMS).</source>
        <translation></translation>
    </message>
    <message>
        <source>%1
Signatures it holds already:
%2</source>
        <translation></translation>
    </message>
    <message>
        <source>Subject: %1
Issuer: %2
Valid from %3 until %4</source>
        <translation></translation>
    </message>
    <message>
        <source>Subject: %1
Issuer: %2
Valid from %3 until %4 (not valid now)</source>
        <translation></translation>
    </message>
    <message>
        <source>Signed with the token&apos;s certificate. Press OK to finish.</source>
        <translation></translation>
    </message>
    <message>
        <source>Signed by %1. Press OK to finish.</source>
        <translation></translation>
    </message>
    <message>
        <source>Wrong PIN</source>
        <translation></translation>
    </message>
    <message>
        <source>Wrong PIN, 1 try left</source>
        <translation></translation>
    </message>
    <message>
        <source>Wrong PIN, few tries left</source>
        <translation></translation>
    </message>
    <message>
        <source>PIN blocked</source>
        <translation></translation>
    </message>
    <message>
        <source>Enter your PIN</source>
        <translation></translation>
    </message>
    <message>
        <source>The PIN has the wrong length or characters</source>
        <translation></translation>
    </message>
    <message>
        <source>The PIN has expired: change it first</source>
        <translation></translation>
    </message>
    <message>
        <source>The token has no PIN yet: set one first</source>
        <translation></translation>
    </message>
    <message>
        <source>No token found: insert your card</source>
        <translation></translation>
    </message>
    <message>
        <source>Not logged in</source>
        <translation></translation>
    </message>
    <message>
        <source>The key on the token cannot make this signature</source>
        <translation></translation>
    </message>
    <message>
        <source>Cancelled at the card reader</source>
        <translation></translation>
    </message>
    <message>
        <source>Out of memory</source>
        <translation></translation>
    </message>
    <message>
        <source>No signing certificate on the token</source>
        <translation></translation>
    </message>
    <message>
        <source>The signing certificate cannot be read</source>
        <translation></translation>
    </message>
    <message>
        <source>There is no document to sign</source>
        <translation></translation>
    </message>
    <message>
        <source>A time-stamping authority in the settings is not an http or https URL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The long-term signature settings are not valid</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A long-term signature setting is not required, preferred or off</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The trust anchors in the settings are not an absolute path</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The settings ask for a timestamp but name no time-stamping authority</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The settings ask for validation data without a timestamp</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The trust anchors file in the settings cannot be used</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The trust anchors file in the settings cannot be read</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>torvel::signing_control::SigningWidget</name>
    <message>
        <source>Previous page</source>
        <translation></translation>
    </message>
    <message>
        <source>Next page</source>
        <translation></translation>
    </message>
    <message>
        <source>No document</source>
        <translation></translation>
    </message>
    <message>
        <source>Signing certificate</source>
        <translation></translation>
    </message>
    <message>
        <source>&amp;PIN:</source>
        <translation></translation>
    </message>
    <message>
        <source>&amp;Sign</source>
        <translation></translation>
    </message>
    <message>
        <source>This document cannot be shown: check its type, size and SHA-256.</source>
        <translation></translation>
    </message>
    <message>
        <source>This PDF document cannot be shown.</source>
        <translation></translation>
    </message>
    <message>
        <source>Page %1 of %2</source>
        <translation></translation>
    </message>
    <message>
        <source>This page cannot be shown</source>
        <translation></translation>
    </message>
    <message>
        <source>No certificate</source>
        <translation></translation>
    </message>
    <message>
        <source>Reading the document…</source>
        <translation></translation>
    </message>
    <message>
        <source>This document is too large to be read here.</source>
        <translation></translation>
    </message>
    <message>
        <source>Reading the card…</source>
        <translation></translation>
    </message>
</context>
</TS>
