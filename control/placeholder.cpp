// Defines one global int with external linkage, set to zero.
int qv_control_placeholder = 0;
