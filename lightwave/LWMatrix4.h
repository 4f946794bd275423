#pragma once
// 4x4 matrices of the texture and projection code: sixteen doubles row by row, points as row vectors
// multiplied on the left, translation in row 3.
struct LWMatrix4 {
    double m[4][4];
};

void LWMatrixIdentity(LWMatrix4* M);
// M becomes R x M.
void LWMatrixPreMultiply(LWMatrix4* M, const LWMatrix4* R);
void LWMatrixTransformPoint(const LWMatrix4* M, const double p[3], double out[3]);
// Rotation by angle (radians) about the axis named by the low byte of axis: x or p, y or h, z or b.
void LWMatrixRotate(LWMatrix4* M, double angle, int axis);
