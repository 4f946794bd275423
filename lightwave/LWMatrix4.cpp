/*
 * Builds rotations and applies 4x4 matrices to points held as row vectors. LWMatrixRotate fills a
 * fresh rotation and hands it to LWMatrixPreMultiply, so the newest rotation acts on a point
 * before whatever M already held.
 */
#include "lightwave/LWMatrix4.h"

#include <cmath>
#include <cstring>

static const double kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

void LWMatrixIdentity(LWMatrix4* M) { memcpy(M->m, kIdentity, sizeof kIdentity); }

// Works in place, since column i of the product needs just column i of the old M. R must be a
// different matrix, or finished columns would feed the later sums.
void LWMatrixPreMultiply(LWMatrix4* M, const LWMatrix4* R) {
    for (int i = 0; i < 4; ++i) {
        double column[4];
        for (int j = 0; j < 4; ++j) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) sum += R->m[j][k] * M->m[k][i];
            column[j] = sum;
        }
        for (int j = 0; j < 4; ++j) M->m[j][i] = column[j];
    }
}

void LWMatrixTransformPoint(const LWMatrix4* M, const double p[3], double out[3]) {
    double r[3];
    for (int i = 0; i < 3; ++i) r[i] = p[0] * M->m[0][i] + p[1] * M->m[1][i] + p[2] * M->m[2][i] + M->m[3][i];
    memcpy(out, r, sizeof r);
}

void LWMatrixRotate(LWMatrix4* M, double angle, int axis) {
    LWMatrix4 R;
    LWMatrixIdentity(&R);
    const double c = cos(angle), s = sin(angle);
    switch (char(axis & 0xFF)) {
    case 'x':
    case 'p':
        // Row 1 is the image of the y axis: at 90 degrees it becomes (0, 0, 1).
        R.m[1][1] = c, R.m[1][2] = s, R.m[2][1] = -s, R.m[2][2] = c;
        break;
    case 'y':
    case 'h':
        R.m[0][0] = c, R.m[0][2] = -s, R.m[2][0] = s, R.m[2][2] = c;
        break;
    case 'z':
    case 'b':
        R.m[0][0] = c, R.m[0][1] = s, R.m[1][0] = -s, R.m[1][1] = c;
        break;
    default:
        break;
    }
    LWMatrixPreMultiply(M, &R);
}
