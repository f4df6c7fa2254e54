-- The service-numbering procedure. Safe to load again into a database in use: it only replaces
-- the procedure (server.sh createdb does so on every run, so older databases get this one).
--   mariadb DBNAME < db/sequence.sql

DROP PROCEDURE IF EXISTS generate_sequence_number;

-- Hands out the next service number: one past both the last number handed out (table
-- `sequence`) and the highest number in the register, so an emptied or stale `sequence` never
-- gives a number that a stored service holds (MAX(num) reads the end of the unique index on num).
-- A named lock per database serialises the callers from the read to the write, also when
-- `sequence` is empty; the reads are locking reads, so a caller inside a transaction still sees
-- what others committed. `sequence` is left with one row, the number handed out.
-- A caller holds the lock for milliseconds: one that waits 2 s finds it held by something else
-- (a session that took it by hand) and is told the numbering is busy, well before the program's
-- link gives up waiting for an answer (5 s) and would report a lost connection instead. The same
-- holds for the row and table locks the reads and writes wait for (a session holding rows of
-- `sequence` or the end of the register): for this call the waits are cut to 1 s each (the
-- caller's own limits come back when it ends), after which the numbering is busy too.
DELIMITER //
CREATE PROCEDURE generate_sequence_number(OUT num INT)
    MODIFIES SQL DATA
BEGIN
    DECLARE lock_name VARCHAR(100) DEFAULT CONCAT('sirpalo.sequence.', DATABASE());
    DECLARE last_given INT;
    DECLARE last_stored INT;
    DECLARE caller_row_wait BIGINT DEFAULT @@SESSION.innodb_lock_wait_timeout;
    DECLARE caller_table_wait BIGINT DEFAULT @@SESSION.lock_wait_timeout;
    -- ER_LOCK_WAIT_TIMEOUT: a row or table lock held elsewhere for longer than the short wait.
    DECLARE EXIT HANDLER FOR 1205
    BEGIN
        SET SESSION innodb_lock_wait_timeout = caller_row_wait, SESSION lock_wait_timeout = caller_table_wait;
        DO RELEASE_LOCK(lock_name);
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT =
            'Numerazione dei servizi occupata da un''altra postazione: riprovare tra qualche istante.';
    END;
    DECLARE EXIT HANDLER FOR SQLEXCEPTION
    BEGIN
        SET SESSION innodb_lock_wait_timeout = caller_row_wait, SESSION lock_wait_timeout = caller_table_wait;
        DO RELEASE_LOCK(lock_name);
        RESIGNAL;
    END;
    SET SESSION innodb_lock_wait_timeout = 1, SESSION lock_wait_timeout = 1;
    IF GET_LOCK(lock_name, 2) IS NOT TRUE THEN
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT =
            'Numerazione dei servizi occupata da un''altra postazione: riprovare tra qualche istante.';
    END IF;
    SELECT IFNULL(MAX(id), 0) INTO last_given FROM sequence LOCK IN SHARE MODE;
    SELECT IFNULL(MAX(servizi.num), 0) INTO last_stored FROM servizi LOCK IN SHARE MODE;
    SET num = GREATEST(last_given, last_stored) + 1;
    INSERT INTO sequence (id) VALUES (num);
    DELETE FROM sequence WHERE id <> num;
    DO RELEASE_LOCK(lock_name);
    SET SESSION innodb_lock_wait_timeout = caller_row_wait, SESSION lock_wait_timeout = caller_table_wait;
END //
DELIMITER ;
