<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>QtDialog</name>
    <message>
        <source>OK</source>
        <translation></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation></translation>
    </message>
    <message>
        <source>Closes the dialog and keeps what it made</source>
        <translation></translation>
    </message>
    <message>
        <source>Closes the dialog and discards what it made</source>
        <translation></translation>
    </message>
</context>
</TS>
