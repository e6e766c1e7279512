// TELK_Crystal_Metrics placeholder until the module is written.
