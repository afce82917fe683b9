<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr">
<context>
    <name>QtDialog</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Closes the dialog and keeps what it made</source>
        <translation>Ferme la boîte de dialogue et garde son résultat</translation>
    </message>
    <message>
        <source>Closes the dialog and discards what it made</source>
        <translation>Ferme la boîte de dialogue et abandonne son résultat</translation>
    </message>
</context>
</TS>
