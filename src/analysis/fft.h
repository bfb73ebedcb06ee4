// Radix-2 complex FFT and the per-frame measures around it: window, power and phase, ln(1 + x), peak.
//
// The program itself calls only the tables (make_sintbl, make_bitrev, which the analysis core
// builds its plans from) and findMax over samples. fft, WindowFunction, PowAndPhs, logPlus1 and
// findMax over doubles are the plain transcription of the definitions: no path of the program
// runs them; they stand as the reference the tests hold the fast analysis against.
#pragma once

#include <cstdint>

// In-place FFT of n complex points (x real parts, y imaginary parts). flag 0: forward, divided by n;
// any other flag: inverse, not divided. Returns 0 when done, 1 (arrays untouched) when n is not a
// power of two of at least 4 or its tables cannot be had.
int fft(double* x, double* y, int n, int flag);

// sin(2*pi*k/n) for k = 0 .. n + n/4 - 1, from one sine, two square roots and a rotation.
void make_sintbl(int n, double* sintbl);

// bitrev[i] = i with its log2(n) low bits reversed, by a reverse-carry counter.
void make_bitrev(int n, int* bitrev);

// Window types.
constexpr int kHamming = 1;
constexpr int kHann = 2;
constexpr int kBlackman = 3;

// x[i] *= w(i) for the symmetric window of the given type; other types leave x unchanged.
void WindowFunction(double* x, long n, int type);

// pow[i] = re^2 + im^2 and phs[i] in (-pi, pi] for all n points; half receives n/2.
void PowAndPhs(double* re, double* im, double* pow, double* phs, long n, long* half);

// x[i] = ln(1 + x[i]).
void logPlus1(double* x, long n);

// Largest magnitude, or -1 for an empty array. -32768 has no 16-bit magnitude and never wins.
int16_t findMax(const int16_t* samples, long count);
double findMax(const double* values, long count);
