-- Sirpalo: a counter of the changes to the staff that the crew lists show (a person added or
-- deleted, renamed, dismissed, put on leave or back), kept by triggers in the same transaction as
-- the rows, whichever connection makes them. A service form reads the active staff again only
-- when the counter moved since it last read them. Run again, it keeps the counter.
CREATE TABLE IF NOT EXISTS gestvol_versione (
    id       INT NOT NULL,
    versione BIGINT NOT NULL,
    PRIMARY KEY (id)
) ENGINE=InnoDB;
INSERT IGNORE INTO gestvol_versione (id, versione) VALUES (1, 0);

CREATE OR REPLACE TRIGGER gestvol_versione_ins AFTER INSERT ON gestvol FOR EACH ROW
    UPDATE gestvol_versione SET versione = versione + 1 WHERE id = 1;

CREATE OR REPLACE TRIGGER gestvol_versione_del AFTER DELETE ON gestvol FOR EACH ROW
    UPDATE gestvol_versione SET versione = versione + 1 WHERE id = 1;

-- Names compared byte by byte: a change of case is a change of what the lists show.
CREATE OR REPLACE TRIGGER gestvol_versione_upd AFTER UPDATE ON gestvol FOR EACH ROW
    UPDATE gestvol_versione SET versione = versione + 1
    WHERE id = 1 AND NOT (NEW.id <=> OLD.id AND BINARY NEW.cognome <=> BINARY OLD.cognome
                          AND NEW.dimiss <=> OLD.dimiss AND NEW.aspett <=> OLD.aspett);
