-- Sirpalo: a counter of the changes to the staff that the crew lists show (a person added or
-- deleted, renamed, dismissed, put on leave or back), kept by triggers in the same transaction as
-- the rows, whichever connection makes them, and a log of which person each change touched. A
-- service form reads the counter and the log since the list it holds; it takes only the people
-- changed since then from the server, or the whole list again when the log no longer reaches back
-- that far. Run again, it keeps the counter and the log.
CREATE TABLE IF NOT EXISTS gestvol_versione (
    id       INT NOT NULL,
    versione BIGINT NOT NULL,
    PRIMARY KEY (id)
) ENGINE=InnoDB;
INSERT IGNORE INTO gestvol_versione (id, versione) VALUES (1, 0);

-- The person (`gestvol`.id) of each change, by the counter's value after it: a change of id logs
-- both ids. Each change numbers its row from the counter row, which it holds locked to the end of
-- its transaction, so the numbers are given in the order the changes are committed and a rolled
-- back change gives its number back: a reader that sees number n has every number below it. Only
-- the last 1000 changes are kept (a workstation further behind reads the whole list).
CREATE TABLE IF NOT EXISTS gestvol_modifiche (
    versione BIGINT NOT NULL,
    id       INT NOT NULL,
    PRIMARY KEY (versione, id)
) ENGINE=InnoDB;

DELIMITER //
-- One change of the staff shown by the crew lists: the counter moves and the log records the
-- person (and, when the change moved an id, the person's old id too).
CREATE OR REPLACE PROCEDURE gestvol_modificato(IN persona INT, IN persona_prima INT)
BEGIN
    DECLARE v BIGINT;
    UPDATE gestvol_versione SET versione = versione + 1 WHERE id = 1;
    SELECT versione INTO v FROM gestvol_versione WHERE id = 1;
    INSERT INTO gestvol_modifiche (versione, id) VALUES (v, persona);
    IF NOT persona_prima <=> persona AND persona_prima IS NOT NULL THEN
        INSERT INTO gestvol_modifiche (versione, id) VALUES (v, persona_prima);
    END IF;
    DELETE FROM gestvol_modifiche WHERE versione <= v - 1000;
END //

CREATE OR REPLACE TRIGGER gestvol_versione_ins AFTER INSERT ON gestvol FOR EACH ROW
    CALL gestvol_modificato(NEW.id, NULL) //

CREATE OR REPLACE TRIGGER gestvol_versione_del AFTER DELETE ON gestvol FOR EACH ROW
    CALL gestvol_modificato(OLD.id, NULL) //

-- Names compared byte by byte: a change of case is a change of what the lists show.
CREATE OR REPLACE TRIGGER gestvol_versione_upd AFTER UPDATE ON gestvol FOR EACH ROW
BEGIN
    IF NOT (NEW.id <=> OLD.id AND BINARY NEW.cognome <=> BINARY OLD.cognome
            AND NEW.dimiss <=> OLD.dimiss AND NEW.aspett <=> OLD.aspett) THEN
        CALL gestvol_modificato(NEW.id, OLD.id);
    END IF;
END //
DELIMITER ;
