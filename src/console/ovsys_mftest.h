// Console core: the receive thread that runs the interpreter and the transmit thread that
// writes its replies.
#pragma once

// Thread "MftestRxDriver": sets init bit 7, waits for all init bits, then runs the console
// interpreter for the life of the process.
void Ov_Mftest_RunRxThread(void *argument);
// Thread "MftestTxDriver": creates "MftstTx" and writes console output for the life of the
// process.
void Ov_Mftest_RunTxThread(void *argument);
