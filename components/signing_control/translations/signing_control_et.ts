<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="et">
<context>
    <name>AccessibleTexts</name>
    <message>
        <source>Document</source>
        <translation>Dokument</translation>
    </message>
    <message>
        <source>The document to be signed</source>
        <translation>Allkirjastatav dokument</translation>
    </message>
    <message>
        <source>PDF page</source>
        <translation>PDF-i lehekülg</translation>
    </message>
    <message>
        <source>The page of the PDF shown; arrow keys scroll it</source>
        <translation>Näidatav PDF-i lehekülg; nooleklahvid kerivad seda</translation>
    </message>
    <message>
        <source>Shows the previous page of the PDF</source>
        <translation>Näitab PDF-i eelmist lehekülge</translation>
    </message>
    <message>
        <source>Shows the next page of the PDF</source>
        <translation>Näitab PDF-i järgmist lehekülge</translation>
    </message>
    <message>
        <source>The page shown and the number of pages</source>
        <translation>Näidatav lehekülg ja lehekülgede arv</translation>
    </message>
    <message>
        <source>Document text</source>
        <translation>Dokumendi tekst</translation>
    </message>
    <message>
        <source>The text to be signed; characters that hide or reorder text are shown as [U+…] codes</source>
        <translation>Allkirjastatav tekst; teksti peitvad või ümber järjestavad märgid on näidatud [U+…] koodidena</translation>
    </message>
    <message>
        <source>Why the document is not shown</source>
        <translation>Miks dokumenti ei näidata</translation>
    </message>
    <message>
        <source>The document&apos;s type, size and SHA-256 checksum</source>
        <translation>Dokumendi tüüp, suurus ja SHA-256 kontrollsumma</translation>
    </message>
    <message>
        <source>Signing certificate</source>
        <translation>Allkirjastamise sertifikaat</translation>
    </message>
    <message>
        <source>The certificate on the card that will sign</source>
        <translation>Kaardil olev sertifikaat, millega allkirjastatakse</translation>
    </message>
    <message>
        <source>Subject, issuer and validity of the signing certificate</source>
        <translation>Allkirjastamise sertifikaadi omanik, väljaandja ja kehtivus</translation>
    </message>
    <message>
        <source>What signing makes of the document</source>
        <translation>Mis dokumendist allkirjastamisel saab</translation>
    </message>
    <message>
        <source>PIN</source>
        <translation>PIN-kood</translation>
    </message>
    <message>
        <source>The signing PIN of your card; its characters are not shown or read out</source>
        <translation>Teie kaardi allkirjastamise PIN-kood; selle märke ei näidata ega loeta ette</translation>
    </message>
    <message>
        <source>Signs the document on the card with the PIN</source>
        <translation>Allkirjastab dokumendi kaardil PIN-koodiga</translation>
    </message>
    <message>
        <source>Status of the signing</source>
        <translation>Allkirjastamise olek</translation>
    </message>
    <message>
        <source>This page has no text</source>
        <translation>Sellel leheküljel pole teksti</translation>
    </message>
    <message>
        <source>What the card tells of the PIN before it is entered</source>
        <translation>Mida kaart PIN-koodi kohta enne sisestamist teatab</translation>
    </message>
    <message>
        <source>How long the signature can be checked: its level, and what happens when a step towards it fails</source>
        <translation>Kui kaua saab allkirja kontrollida: selle tase ja mis juhtub, kui mõni samm selleni ebaõnnestub</translation>
    </message>
</context>
<context>
    <name>LongTermTexts</name>
    <message>
        <source>The signature will be basic (baseline B-B): it holds no trusted time, so it can be checked only while the certificate is valid.</source>
        <translation>Allkirjast saab lihtne allkiri (baseline B-B): sellel pole usaldusväärset aega, seega saab seda kontrollida vaid sertifikaadi kehtivuse ajal.</translation>
    </message>
    <message>
        <source>The signature will carry a trusted time from a time-stamping authority (baseline B-T).</source>
        <translation>Allkirjale lisatakse ajatempliteenuse usaldusväärne aeg (baseline B-T).</translation>
    </message>
    <message>
        <source>If no authority answers, nothing will be signed.</source>
        <translation>Kui ükski ajatempliteenus ei vasta, ei allkirjastata midagi.</translation>
    </message>
    <message>
        <source>If no authority answers, the signature will be basic (baseline B-B).</source>
        <translation>Kui ükski ajatempliteenus ei vasta, jääb allkiri lihtsaks (baseline B-B).</translation>
    </message>
    <message>
        <source>A signature container holds no status of the certificates, so the signature will not reach baseline B-LT.</source>
        <translation>Allkirjakonteiner ei sisalda sertifikaatide olekut, seega ei jõua allkiri tasemele baseline B-LT.</translation>
    </message>
    <message>
        <source>The signature will carry a trusted time and the status of the certificates, so it can be checked after they expire (baseline B-LT).</source>
        <translation>Allkirjale lisatakse usaldusväärne aeg ja sertifikaatide olek, nii et seda saab kontrollida ka pärast nende aegumist (baseline B-LT).</translation>
    </message>
    <message>
        <source>If no authority answers or the status cannot be had, nothing will be signed.</source>
        <translation>Kui ükski ajatempliteenus ei vasta või olekut ei õnnestu saada, ei allkirjastata midagi.</translation>
    </message>
    <message>
        <source>Without the status the signature will have a trusted time only (baseline B-T); if no authority answers, nothing will be signed.</source>
        <translation>Olekuta on allkirjal ainult usaldusväärne aeg (baseline B-T); kui ükski ajatempliteenus ei vasta, ei allkirjastata midagi.</translation>
    </message>
    <message>
        <source>Without the status the signature will have a trusted time only (baseline B-T); if no authority answers, it will be basic (baseline B-B).</source>
        <translation>Olekuta on allkirjal ainult usaldusväärne aeg (baseline B-T); kui ükski ajatempliteenus ei vasta, jääb allkiri lihtsaks (baseline B-B).</translation>
    </message>
    <message>
        <source>The signature is basic (baseline B-B).</source>
        <translation>Allkiri on lihtne (baseline B-B).</translation>
    </message>
    <message>
        <source>The signature is basic (baseline B-B), without a trusted time: %1</source>
        <translation>Allkiri on lihtne (baseline B-B), usaldusväärse ajata: %1</translation>
    </message>
    <message>
        <source>The signature has a trusted time (baseline B-T).</source>
        <translation>Allkirjal on usaldusväärne aeg (baseline B-T).</translation>
    </message>
    <message>
        <source>The signature has a trusted time (baseline B-T) but not the status of the certificates: %1</source>
        <translation>Allkirjal on usaldusväärne aeg (baseline B-T), kuid mitte sertifikaatide olekut: %1</translation>
    </message>
    <message>
        <source>The signature has a trusted time and the status of the certificates (baseline B-LT).</source>
        <translation>Allkirjal on usaldusväärne aeg ja sertifikaatide olek (baseline B-LT).</translation>
    </message>
    <message>
        <source>Nothing was signed: no trusted time could be had. %1</source>
        <translation>Midagi ei allkirjastatud: usaldusväärset aega ei õnnestunud saada. %1</translation>
    </message>
    <message>
        <source>Nothing was signed: the signing certificate or one above it is revoked. %1</source>
        <translation>Midagi ei allkirjastatud: allkirjastamise sertifikaat või mõni selle kohal olev sertifikaat on tühistatud. %1</translation>
    </message>
    <message>
        <source>Nothing was signed: the status of the certificates could not be had. %1</source>
        <translation>Midagi ei allkirjastatud: sertifikaatide olekut ei õnnestunud saada. %1</translation>
    </message>
    <message>
        <source>The status of the certificates could not be added to the PDF.</source>
        <translation>Sertifikaatide olekut ei õnnestunud PDF-ile lisada.</translation>
    </message>
    <message>
        <source>The long-term signature settings cannot be used.</source>
        <translation>Pikaajaliste allkirjade seadeid ei saa kasutada.</translation>
    </message>
    <message>
        <source>The service could not be reached.</source>
        <translation>Teenusega ei saanud ühendust.</translation>
    </message>
    <message>
        <source>The service did not answer in time.</source>
        <translation>Teenus ei vastanud õigel ajal.</translation>
    </message>
    <message>
        <source>The answer was too large.</source>
        <translation>Vastus oli liiga suur.</translation>
    </message>
    <message>
        <source>The answer cannot be read.</source>
        <translation>Vastust ei saa lugeda.</translation>
    </message>
    <message>
        <source>The time-stamping authority stamped something other than this signature.</source>
        <translation>Ajatempliteenus andis ajatempli millelegi muule kui sellele allkirjale.</translation>
    </message>
    <message>
        <source>The time-stamping authority&apos;s answer was not for this request.</source>
        <translation>Ajatempliteenuse vastus ei olnud sellele päringule.</translation>
    </message>
    <message>
        <source>The signature of the answer does not verify.</source>
        <translation>Vastuse allkiri ei ole kehtiv.</translation>
    </message>
    <message>
        <source>The authority&apos;s certificate is not meant for time-stamping.</source>
        <translation>Teenuse sertifikaat ei ole mõeldud ajatemplite jaoks.</translation>
    </message>
    <message>
        <source>The certificate does not lead to a trusted certificate authority.</source>
        <translation>Sertifikaat ei vii usaldusväärse sertifitseerimiskeskuseni.</translation>
    </message>
    <message>
        <source>The certificate is revoked.</source>
        <translation>Sertifikaat on tühistatud.</translation>
    </message>
    <message>
        <source>The status of the certificate is unknown.</source>
        <translation>Sertifikaadi olek on teadmata.</translation>
    </message>
    <message>
        <source>The certificate names no service to check its status.</source>
        <translation>Sertifikaat ei nimeta teenust, millega selle olekut kontrollida.</translation>
    </message>
</context>
<context>
    <name>PinTexts</name>
    <message>
        <source>Press Sign, then enter your PIN on the reader&apos;s keypad.</source>
        <translation>Vajutage „Allkirjasta“ ja sisestage seejärel PIN-kood lugeja klahvistikul.</translation>
    </message>
    <message>
        <source>Enter your PIN and press Sign.</source>
        <translation>Sisestage PIN-kood ja vajutage „Allkirjasta“.</translation>
    </message>
    <message>
        <source>The PIN was entered wrongly before: fewer tries are left.</source>
        <translation>PIN-kood on varem valesti sisestatud: katseid on jäänud vähem.</translation>
    </message>
    <message>
        <source>Last try: a wrong PIN will block the card.</source>
        <translation>Viimane katse: vale PIN-kood lukustab kaardi.</translation>
    </message>
    <message>
        <source>The PIN is blocked. Unblock it with the card&apos;s PUK in the card maker&apos;s PIN tool, then sign again.</source>
        <translation>PIN-kood on lukus. Avage see kaardi PUK-koodiga kaardi tootja PIN-koodi haldusprogrammis ja allkirjastage uuesti.</translation>
    </message>
    <message>
        <source>Last try: a wrong PIN will block the card. Press Sign again to use it.</source>
        <translation>Viimane katse: vale PIN-kood lukustab kaardi. Selle kasutamiseks vajutage uuesti „Allkirjasta“.</translation>
    </message>
    <message>
        <source>Checking the PIN on the card…</source>
        <translation>PIN-koodi kontrollitakse kaardil…</translation>
    </message>
    <message>
        <source>Enter the PIN on the reader&apos;s keypad.</source>
        <translation>Sisestage PIN-kood lugeja klahvistikul.</translation>
    </message>
    <message>
        <source>Signing on the card…</source>
        <translation>Kaardil allkirjastatakse…</translation>
    </message>
    <message>
        <source>Asking the time-stamping authority for a trusted time…</source>
        <translation>Ajatempliteenuselt küsitakse usaldusväärset aega…</translation>
    </message>
    <message>
        <source>Collecting the certificates&apos; status for the signature…</source>
        <translation>Sertifikaatide olekut kogutakse allkirja jaoks…</translation>
    </message>
</context>
<context>
    <name>SignatureTexts</name>
    <message>
        <source>Signed by %1, %2: valid</source>
        <translation>Allkirjastas %1, %2: kehtiv</translation>
    </message>
    <message>
        <source>Signed by %1, %2: valid for the document as it was then</source>
        <translation>Allkirjastas %1, %2: kehtiv dokumendi tollase seisu kohta</translation>
    </message>
    <message>
        <source>Signed by %1, %2: INVALID: the document was changed after it</source>
        <translation>Allkirjastas %1, %2: KEHTETU: dokumenti on hiljem muudetud</translation>
    </message>
    <message>
        <source>Signed by %1, %2: INVALID</source>
        <translation>Allkirjastas %1, %2: KEHTETU</translation>
    </message>
    <message>
        <source>(no name)</source>
        <translation>(nimeta)</translation>
    </message>
    <message>
        <source>(no time)</source>
        <translation>(ajata)</translation>
    </message>
</context>
<context>
    <name>SigningTexts</name>
    <message numerus="yes">
        <source>Type: %1
Size: %2 bytes
SHA-256: %3</source>
        <translation>
            <numerusform>Tüüp: %1
Suurus: %2 bait
SHA-256: %3</numerusform>
            <numerusform>Tüüp: %1
Suurus: %2 baiti
SHA-256: %3</numerusform>
        </translation>
    </message>
    <message>
        <source>The PDF&apos;s cross-references cannot be followed: the view may not show all of it.</source>
        <translation>PDF-i ristviiteid ei saa järgida: vaade ei pruugi seda tervikuna näidata.</translation>
    </message>
    <message>
        <source>The PDF has no end marker (%%EOF): the view may not show all of it.</source>
        <translation>PDF-il puudub lõpumärk (%%EOF): vaade ei pruugi seda tervikuna näidata.</translation>
    </message>
    <message numerus="yes">
        <source>The document holds %1 bytes after the revision that its last startxref points back to, which the view does not show.</source>
        <translation>
            <numerusform>Dokumendis on %1 bait pärast versiooni, millele selle viimane startxref tagasi viitab; vaade seda ei näita.</numerusform>
            <numerusform>Dokumendis on %1 baiti pärast versiooni, millele selle viimane startxref tagasi viitab; vaade neid ei näita.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The document holds %1 bytes after the end of the PDF, which the view does not show.</source>
        <translation>
            <numerusform>Dokumendis on %1 bait pärast PDF-i lõppu; vaade seda ei näita.</numerusform>
            <numerusform>Dokumendis on %1 baiti pärast PDF-i lõppu; vaade neid ei näita.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The document holds %1 bytes between the revisions of the PDF, which the view does not show.</source>
        <translation>
            <numerusform>Dokumendis on %1 bait PDF-i versioonide vahel; vaade seda ei näita.</numerusform>
            <numerusform>Dokumendis on %1 baiti PDF-i versioonide vahel; vaade neid ei näita.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The document holds %1 bytes inside the revisions of the PDF that no cross-reference lists, which the view does not show.</source>
        <translation>
            <numerusform>Dokumendis on %1 bait PDF-i versioonide sees, mida ükski ristviide ei loetle; vaade seda ei näita.</numerusform>
            <numerusform>Dokumendis on %1 baiti PDF-i versioonide sees, mida ükski ristviide ei loetle; vaade neid ei näita.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The text holds %1 characters that are invisible, control the output or change the direction of the text; they are shown as [U+…] codes.</source>
        <translation>
            <numerusform>Tekstis on %1 märk, mis on nähtamatu, juhib väljundit või muudab teksti suunda; see on näidatud [U+…] koodina.</numerusform>
            <numerusform>Tekstis on %1 märki, mis on nähtamatud, juhivad väljundit või muudavad teksti suunda; need on näidatud [U+…] koodidena.</numerusform>
        </translation>
    </message>
    <message>
        <source>The PDF will be signed as a PDF: the signature goes into it, unseen on its pages.</source>
        <translation>PDF allkirjastatakse PDF-ina: allkiri lisatakse sellesse, lehekülgedel nähtamatuna.</translation>
    </message>
    <message>
        <source>The PDF will be signed as a PDF: the signature goes into it, with a stamp on its last page.</source>
        <translation>PDF allkirjastatakse PDF-ina: allkiri lisatakse sellesse ja viimasele leheküljele tuleb tempel.</translation>
    </message>
    <message>
        <source>The PDF will be signed into a signature container (CMS) beside it, not as a PDF.</source>
        <translation>PDF allkirjastatakse eraldi allkirjakonteinerisse (CMS), mitte PDF-ina.</translation>
    </message>
    <message>
        <source>The document will be signed into a signature container (CMS).</source>
        <translation>Dokument allkirjastatakse allkirjakonteinerisse (CMS).</translation>
    </message>
    <message>
        <source>%1
Signatures it holds already:
%2</source>
        <translation>%1
Olemasolevad allkirjad:
%2</translation>
    </message>
    <message>
        <source>Subject: %1
Issuer: %2
Valid from %3 until %4</source>
        <translation>Omanik: %1
Väljaandja: %2
Kehtib %3 kuni %4</translation>
    </message>
    <message>
        <source>Subject: %1
Issuer: %2
Valid from %3 until %4 (not valid now)</source>
        <translation>Omanik: %1
Väljaandja: %2
Kehtib %3 kuni %4 (praegu ei kehti)</translation>
    </message>
    <message>
        <source>Signed with the token&apos;s certificate. Press OK to finish.</source>
        <translation>Allkirjastatud kiipkaardi sertifikaadiga. Lõpetamiseks vajutage OK.</translation>
    </message>
    <message>
        <source>Signed by %1. Press OK to finish.</source>
        <translation>Allkirjastas %1. Lõpetamiseks vajutage OK.</translation>
    </message>
    <message>
        <source>Wrong PIN</source>
        <translation>Vale PIN-kood</translation>
    </message>
    <message>
        <source>Wrong PIN, 1 try left</source>
        <translation>Vale PIN-kood, jäänud on 1 katse</translation>
    </message>
    <message>
        <source>Wrong PIN, few tries left</source>
        <translation>Vale PIN-kood, jäänud on vähe katseid</translation>
    </message>
    <message>
        <source>PIN blocked</source>
        <translation>PIN-kood on lukus</translation>
    </message>
    <message>
        <source>Enter your PIN</source>
        <translation>Sisestage PIN-kood</translation>
    </message>
    <message>
        <source>The PIN has the wrong length or characters</source>
        <translation>PIN-koodi pikkus või märgid on valed</translation>
    </message>
    <message>
        <source>The PIN has expired: change it first</source>
        <translation>PIN-kood on aegunud: muutke see kõigepealt</translation>
    </message>
    <message>
        <source>The token has no PIN yet: set one first</source>
        <translation>Kiipkaardil pole veel PIN-koodi: määrake see kõigepealt</translation>
    </message>
    <message>
        <source>No token found: insert your card</source>
        <translation>Kiipkaarti ei leitud: sisestage oma kaart</translation>
    </message>
    <message>
        <source>Not logged in</source>
        <translation>Sisse logimata</translation>
    </message>
    <message>
        <source>The key on the token cannot make this signature</source>
        <translation>Kiipkaardil olev võti ei saa seda allkirja anda</translation>
    </message>
    <message>
        <source>Cancelled at the card reader</source>
        <translation>Kaardilugejal katkestatud</translation>
    </message>
    <message>
        <source>Out of memory</source>
        <translation>Mälu on otsas</translation>
    </message>
    <message>
        <source>No signing certificate on the token</source>
        <translation>Kiipkaardil pole allkirjastamise sertifikaati</translation>
    </message>
    <message>
        <source>The signing certificate cannot be read</source>
        <translation>Allkirjastamise sertifikaati ei saa lugeda</translation>
    </message>
    <message>
        <source>There is no document to sign</source>
        <translation>Allkirjastatavat dokumenti pole</translation>
    </message>
    <message>
        <source>A time-stamping authority in the settings is not an http or https URL</source>
        <translation>Seadetes olev ajatempliteenus ei ole http- ega https-URL</translation>
    </message>
    <message>
        <source>The long-term signature settings are not valid</source>
        <translation>Pikaajaliste allkirjade seaded ei ole korrektsed</translation>
    </message>
    <message>
        <source>A long-term signature setting is not required, preferred or off</source>
        <translation>Pikaajaliste allkirjade seade ei ole required, preferred ega off</translation>
    </message>
    <message>
        <source>The trust anchors in the settings are not an absolute path</source>
        <translation>Seadetes olevad usaldusankrud ei ole absoluutne tee</translation>
    </message>
    <message>
        <source>The settings ask for a timestamp but name no time-stamping authority</source>
        <translation>Seaded nõuavad ajatemplit, kuid ei nimeta ühtegi ajatempliteenust</translation>
    </message>
    <message>
        <source>The settings ask for validation data without a timestamp</source>
        <translation>Seaded nõuavad kehtivusandmeid ilma ajatemplita</translation>
    </message>
    <message>
        <source>The trust anchors file in the settings cannot be used</source>
        <translation>Seadetes olevat usaldusankrute faili ei saa kasutada</translation>
    </message>
    <message>
        <source>The trust anchors file in the settings cannot be read</source>
        <translation>Seadetes olevat usaldusankrute faili ei saa lugeda</translation>
    </message>
</context>
<context>
    <name>torvel::signing_control::SigningWidget</name>
    <message>
        <source>Previous page</source>
        <translation>Eelmine lehekülg</translation>
    </message>
    <message>
        <source>Next page</source>
        <translation>Järgmine lehekülg</translation>
    </message>
    <message>
        <source>No document</source>
        <translation>Dokument puudub</translation>
    </message>
    <message>
        <source>Signing certificate</source>
        <translation>Allkirjastamise sertifikaat</translation>
    </message>
    <message>
        <source>&amp;PIN:</source>
        <translation>&amp;PIN-kood:</translation>
    </message>
    <message>
        <source>&amp;Sign</source>
        <translation>&amp;Allkirjasta</translation>
    </message>
    <message>
        <source>This document cannot be shown: check its type, size and SHA-256.</source>
        <translation>Seda dokumenti ei saa näidata: kontrollige selle tüüpi, suurust ja SHA-256 räsi.</translation>
    </message>
    <message>
        <source>This PDF document cannot be shown.</source>
        <translation>Seda PDF-dokumenti ei saa näidata.</translation>
    </message>
    <message>
        <source>Page %1 of %2</source>
        <translation>Lehekülg %1/%2</translation>
    </message>
    <message>
        <source>This page cannot be shown</source>
        <translation>Seda lehekülge ei saa näidata</translation>
    </message>
    <message>
        <source>No certificate</source>
        <translation>Sertifikaat puudub</translation>
    </message>
    <message>
        <source>Reading the document…</source>
        <translation>Dokumenti loetakse…</translation>
    </message>
    <message>
        <source>This document is too large to be read here.</source>
        <translation>See dokument on siin lugemiseks liiga suur.</translation>
    </message>
    <message>
        <source>Reading the card…</source>
        <translation>Kaarti loetakse…</translation>
    </message>
</context>
</TS>
