-- Sirpalo: a log of the changes to the staff that the crew lists show (a person added or deleted,
-- renamed, dismissed, put on leave or back), written by triggers in the same transaction as the
-- rows, whichever connection makes them. A service form reads the log since the list it holds and
-- takes only the people changed since then from the server, or the whole list again when the log
-- cannot tell (src/frame/ActiveStaffFollower.h). Run again (db/server.sh createdb, also after a dump was
-- loaded), it keeps the log and gives the database a new instance mark.

-- One row per change: the person (`gestvol`.id) it touched, numbered by AUTO_INCREMENT; a change
-- of id logs both ids. No row is shared by two changes, so staff writes never wait for each other
-- here. Numbers are taken when the row is written, not at commit: a reader may see a number before
-- a lower one that is still being written, and a rolled back change leaves a hole. The program
-- keeps the log short (it deletes the old rows).
-- `persone`: the people the change added (1) or deleted (-1), 0 when it changed one; the staff
-- registry keeps its count of the staff by them (src/registries/StaffCount.h).
CREATE TABLE IF NOT EXISTS gestvol_registro (
    numero  BIGINT NOT NULL AUTO_INCREMENT,
    id      INT NOT NULL,
    persone TINYINT NOT NULL DEFAULT 0,
    PRIMARY KEY (numero)
) ENGINE=InnoDB;
-- The log of an earlier version lacks it: its rows say 0, and the new instance made below keeps
-- any count from following them.
ALTER TABLE gestvol_registro ADD COLUMN IF NOT EXISTS persone TINYINT NOT NULL DEFAULT 0;

-- The instance of the log, new at each run of this file: a database loaded from a dump (whose log
-- and numbering went back) or whose staff were replaced without the triggers (TRUNCATE) is another
-- instance, and the lists read it whole once.
CREATE TABLE IF NOT EXISTS gestvol_istanza (
    id      INT NOT NULL,
    istanza CHAR(36) NOT NULL,
    PRIMARY KEY (id)
) ENGINE=InnoDB;

DELIMITER //
CREATE OR REPLACE TRIGGER gestvol_versione_ins AFTER INSERT ON gestvol FOR EACH ROW
    INSERT INTO gestvol_registro (id, persone) VALUES (NEW.id, 1) //

CREATE OR REPLACE TRIGGER gestvol_versione_del AFTER DELETE ON gestvol FOR EACH ROW
    INSERT INTO gestvol_registro (id, persone) VALUES (OLD.id, -1) //

-- Names compared byte by byte: a change of case is a change of what the lists show.
CREATE OR REPLACE TRIGGER gestvol_versione_upd AFTER UPDATE ON gestvol FOR EACH ROW
BEGIN
    IF NOT (NEW.id <=> OLD.id) THEN
        INSERT INTO gestvol_registro (id, persone) VALUES (NEW.id, 1), (OLD.id, -1);
    ELSEIF NOT (BINARY NEW.cognome <=> BINARY OLD.cognome AND NEW.dimiss <=> OLD.dimiss
                AND NEW.aspett <=> OLD.aspett) THEN
        INSERT INTO gestvol_registro (id) VALUES (NEW.id);
    END IF;
END //
DELIMITER ;

-- The single counter row of earlier versions, which made every staff write wait for the others
-- (their triggers are replaced above).
DROP PROCEDURE IF EXISTS gestvol_modificato;
DROP TABLE IF EXISTS gestvol_modifiche;
DROP TABLE IF EXISTS gestvol_versione;

-- Last, when the triggers are in place: every change before it is in the lists read whole.
INSERT INTO gestvol_istanza (id, istanza) VALUES (1, UUID()) ON DUPLICATE KEY UPDATE istanza = UUID();
