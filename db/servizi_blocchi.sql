-- Sirpalo: the rows of servizi counted per block of 1024 consecutive ids, kept by triggers in the
-- same transaction as the rows. The service list maps a position to an id from these counts, so
-- that neither a scroll nor a refresh counts the whole table. Run again, it rebuilds the counts.
CREATE TABLE IF NOT EXISTS servizi_blocchi (
    blocco INT NOT NULL,
    righe  INT NOT NULL,
    PRIMARY KEY (blocco)
) ENGINE=InnoDB;

CREATE OR REPLACE TRIGGER servizi_blocchi_ins AFTER INSERT ON servizi FOR EACH ROW
    INSERT INTO servizi_blocchi (blocco, righe) VALUES (NEW.id DIV 1024, 1)
        ON DUPLICATE KEY UPDATE righe = righe + 1;

CREATE OR REPLACE TRIGGER servizi_blocchi_del AFTER DELETE ON servizi FOR EACH ROW
    UPDATE servizi_blocchi SET righe = righe - 1 WHERE blocco = OLD.id DIV 1024;

DELIMITER //
CREATE OR REPLACE TRIGGER servizi_blocchi_upd AFTER UPDATE ON servizi FOR EACH ROW
BEGIN
    IF NEW.id <> OLD.id THEN
        UPDATE servizi_blocchi SET righe = righe - 1 WHERE blocco = OLD.id DIV 1024;
        INSERT INTO servizi_blocchi (blocco, righe) VALUES (NEW.id DIV 1024, 1)
            ON DUPLICATE KEY UPDATE righe = righe + 1;
    END IF;
END //
DELIMITER ;

START TRANSACTION;
DELETE FROM servizi_blocchi;
INSERT INTO servizi_blocchi (blocco, righe) SELECT id DIV 1024, COUNT(*) FROM servizi GROUP BY id DIV 1024;
COMMIT;
