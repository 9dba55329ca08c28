// The turn between an equator and its ecliptic: the rotation about the x axis
// (the equinox, common to both planes) by the obliquity. One routine for each
// direction, for the 80-bit state and for double output copies alike.
#pragma once

namespace travo::frame {

// EquatorToEcliptic: equatorial -> ecliptic axes, R1(eps).
//
// Given:
//   cosEps, sinEps  T     cosine and sine of the obliquity eps of the frame
//                         (EpochFrame::cosEps0/sinEps0 for J2000,
//                         cosEps/sinEps for the equinox of date)
//   y, z            T     equatorial components (any unit)
// Returned:
//   y, z            T     ecliptic components, same unit
// Notes:
//   1. x (towards the equinox) is unchanged.
//   2. T is Real or double; the arithmetic is T throughout.
//   3. A negative sinEps turns the other way (EclipticToEquator).
template <class T>
inline void EquatorToEcliptic(T cosEps, T sinEps, T& y, T& z) {
  const T ye = y * cosEps + z * sinEps;
  const T ze = z * cosEps - y * sinEps;
  y = ye;
  z = ze;
}

// EclipticToEquator: ecliptic -> equatorial axes, R1(-eps).
//
// Given:
//   cosEps, sinEps  T     cosine and sine of the obliquity (as above)
//   y, z            T     ecliptic components (any unit)
// Returned:
//   y, z            T     equatorial components, same unit
// Notes:
//   1. The inverse of EquatorToEcliptic; x is unchanged.
template <class T>
inline void EclipticToEquator(T cosEps, T sinEps, T& y, T& z) {
  const T yq = y * cosEps - z * sinEps;
  const T zq = y * sinEps + z * cosEps;
  y = yq;
  z = zq;
}

}  // namespace travo::frame
