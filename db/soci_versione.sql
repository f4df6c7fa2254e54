-- Sirpalo: a log of the members added and deleted, written by triggers in the same transaction
-- as the rows, whichever connection makes them. The members registry keeps its count of the
-- members by it rather than counting them at each opening (src/registries/LoggedCount.h). Run
-- again (db/server.sh createdb, also after a dump was loaded), it keeps the log and gives the
-- database a new instance mark.

-- One row per change: the member (`soci`.ID_SOCIO) it touched and the members it added (1) or
-- deleted (-1), numbered by AUTO_INCREMENT; a change of ID_SOCIO logs both. No row is shared by two
-- changes, so member writes never wait for each other here. Numbers are taken when the row is
-- written, not at commit: a reader may see a number before a lower one that is still being
-- written, and a rolled back change leaves a hole. The program keeps the log short (it deletes the
-- old rows).
CREATE TABLE IF NOT EXISTS soci_registro (
    numero  BIGINT NOT NULL AUTO_INCREMENT,
    id      INT NOT NULL,
    persone TINYINT NOT NULL DEFAULT 0,
    PRIMARY KEY (numero)
) ENGINE=InnoDB;

-- The instance of the log, new at each run of this file: a database loaded from a dump (whose log
-- and numbering went back) or whose members were replaced without the triggers (TRUNCATE) is
-- another instance, and the registry counts its members again.
CREATE TABLE IF NOT EXISTS soci_istanza (
    id      INT NOT NULL,
    istanza CHAR(36) NOT NULL,
    PRIMARY KEY (id)
) ENGINE=InnoDB;

DELIMITER //
CREATE OR REPLACE TRIGGER soci_versione_ins AFTER INSERT ON soci FOR EACH ROW
    INSERT INTO soci_registro (id, persone) VALUES (NEW.ID_SOCIO, 1) //

CREATE OR REPLACE TRIGGER soci_versione_del AFTER DELETE ON soci FOR EACH ROW
    INSERT INTO soci_registro (id, persone) VALUES (OLD.ID_SOCIO, -1) //

CREATE OR REPLACE TRIGGER soci_versione_upd AFTER UPDATE ON soci FOR EACH ROW
    IF NOT (NEW.ID_SOCIO <=> OLD.ID_SOCIO) THEN
        INSERT INTO soci_registro (id, persone) VALUES (NEW.ID_SOCIO, 1), (OLD.ID_SOCIO, -1);
    END IF //
DELIMITER ;

-- Last, when the triggers are in place: every change before it is in the counts made afresh.
INSERT INTO soci_istanza (id, istanza) VALUES (1, UUID()) ON DUPLICATE KEY UPDATE istanza = UUID();
