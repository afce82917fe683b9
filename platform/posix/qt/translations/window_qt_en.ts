<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>QtDialog</name>
    <message>
        <source>OK</source>
        <translation />
    </message>
    <message>
        <source>Cancel</source>
        <translation />
    </message>
    <message>
        <source>Closes the dialog and keeps what it made</source>
        <translation />
    </message>
    <message>
        <source>Closes the dialog and discards what it made</source>
        <translation />
    </message>
</context>
</TS>
