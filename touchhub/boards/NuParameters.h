#pragma once

// The two parameters the infrared frame asks for during its start-up
// exchange ('W' request), chosen by its model number and the parameter
// state it reports (t4, t5).
struct NuParameters
{
    unsigned char b3 = 0;   // bytes 3 and 4 of the parameter command; they
    unsigned char b4 = 0;   // keep their values from one request to the next
    bool sent = false;      // a parameter command went out in this exchange
};

// True when a parameter command goes out with p.b3, p.b4 (p.sent is set).
bool ChooseNuParameters(int model, int t4, int t5, NuParameters& p);
