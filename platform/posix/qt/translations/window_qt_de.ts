<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>QtDialog</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Closes the dialog and keeps what it made</source>
        <translation>Schließt den Dialog und behält sein Ergebnis</translation>
    </message>
    <message>
        <source>Closes the dialog and discards what it made</source>
        <translation>Schließt den Dialog und verwirft sein Ergebnis</translation>
    </message>
</context>
</TS>
