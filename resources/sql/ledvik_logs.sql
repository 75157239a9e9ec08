-- Audit rows of data-changing statements and the application log. The
-- connection writes here from its first statement, so this table is made both
-- with the base schema and by the first schema step.
CREATE TABLE IF NOT EXISTS ledvik_logs (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  kind ENUM('sql', 'system', 'operation') NOT NULL DEFAULT 'sql',
  user_id INT NOT NULL DEFAULT 0,
  idopont TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP,
  data TEXT
)
