-- Sirpalo: the people of gestvol counted per block of 128 consecutive ids, kept by triggers in
-- the same transaction as the rows, as servizi_blocchi.sql does for the register. The staff
-- registry takes its count from them (the list by name shows every person, its scroll bar spans
-- them all), so that opening it reads a few rows whatever the size of the staff.
-- Run again (createdb, genstaff), it rebuilds the counts.
CREATE TABLE IF NOT EXISTS gestvol_blocchi (
    blocco INT NOT NULL,
    righe  INT NOT NULL,
    PRIMARY KEY (blocco)
) ENGINE=InnoDB;

CREATE OR REPLACE TRIGGER gestvol_blocchi_ins AFTER INSERT ON gestvol FOR EACH ROW
    INSERT INTO gestvol_blocchi (blocco, righe) VALUES (NEW.id DIV 128, 1)
        ON DUPLICATE KEY UPDATE righe = righe + 1;

CREATE OR REPLACE TRIGGER gestvol_blocchi_del AFTER DELETE ON gestvol FOR EACH ROW
    UPDATE gestvol_blocchi SET righe = righe - 1 WHERE blocco = OLD.id DIV 128;

DELIMITER //
CREATE OR REPLACE TRIGGER gestvol_blocchi_upd AFTER UPDATE ON gestvol FOR EACH ROW
BEGIN
    IF NEW.id <> OLD.id THEN
        UPDATE gestvol_blocchi SET righe = righe - 1 WHERE blocco = OLD.id DIV 128;
        INSERT INTO gestvol_blocchi (blocco, righe) VALUES (NEW.id DIV 128, 1)
            ON DUPLICATE KEY UPDATE righe = righe + 1;
    END IF;
END //
DELIMITER ;

START TRANSACTION;
DELETE FROM gestvol_blocchi;
INSERT INTO gestvol_blocchi (blocco, righe) SELECT id DIV 128, COUNT(*) FROM gestvol GROUP BY id DIV 128;
COMMIT;
