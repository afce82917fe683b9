<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="et">
<context>
    <name>QtDialog</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Loobu</translation>
    </message>
    <message>
        <source>Closes the dialog and keeps what it made</source>
        <translation>Sulgeb dialoogi ja jätab tulemuse alles</translation>
    </message>
    <message>
        <source>Closes the dialog and discards what it made</source>
        <translation>Sulgeb dialoogi ja loobub tulemusest</translation>
    </message>
</context>
</TS>
