// The header the file below reaches for.
