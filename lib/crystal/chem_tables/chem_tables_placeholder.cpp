// TELK chemical tables placeholder until the module is written.
