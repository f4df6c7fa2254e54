-- Brings a database made by an earlier version to the current tables; every step may run again.
-- A post's name is 35 characters wide, and so is the position of a vehicle's period.
ALTER TABLE oraridispo MODIFY posizione VARCHAR(35);
-- The members' card numbers and renewal years are looked up by the members form.
ALTER TABLE soci ADD INDEX IF NOT EXISTS TESSERA (TESSERA);
ALTER TABLE soci_rinnovi ADD INDEX IF NOT EXISTS ANNO (ANNO);
-- The active staff by name, read by every new service form.
ALTER TABLE gestvol ADD INDEX IF NOT EXISTS attivi (dimiss, aspett, cognome);
-- The saves' tokens carry the time they were written, so that those left behind by a fault go.
ALTER TABLE salvataggi ADD COLUMN IF NOT EXISTS creato TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP;
ALTER TABLE salvataggi ADD INDEX IF NOT EXISTS creato (creato);
