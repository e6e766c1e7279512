"""A lit GLU sphere rendered offscreen against the fixed-function lighting
formula in numpy: the centre pixel within 2 levels, every pixel of the disc
near the formula at its exact normal (the sphere is shaded at its vertices),
the silhouette the projected radius within 1 pixel."""
import os
import tempfile

import telk_reference as ref

np = ref.require("numpy")
Image = ref.require("PIL.Image")

N = 241
material = np.array([0.8, 0.3, 0.2])
specular_m = 0.5
shininess = 20.0
light_diffuse, light_ambient, global_ambient = 0.9, 0.05, 0.2

with tempfile.TemporaryDirectory() as tmp:
    for light in ((1, 1, 2), (-2, 0.5, 1), (0, 0, 1)):
        out = os.path.join(tmp, "sphere.png")
        ref.run_driver([out, N, *light])
        img = np.asarray(Image.open(out).convert("RGB"), dtype=float)
        # Pixel centres in view units, y up.
        c = (np.arange(N) + 0.5) / N * 2.4 - 1.2
        x, y = np.meshgrid(c, -c)
        r2 = x * x + y * y
        inside = r2 < 1
        z = np.sqrt(np.clip(1 - r2, 0, 1))
        normal = np.stack([x, y, z], axis=-1)
        L = np.array(light, dtype=float) / np.linalg.norm(light)
        H = (L + [0, 0, 1]) / np.linalg.norm(L + [0, 0, 1])
        nl = np.clip(normal @ L, 0, None)
        nh = np.clip(normal @ H, 0, None)
        spec = np.where(nl > 0, nh ** shininess, 0)
        expect = (global_ambient + light_ambient) * material + nl[..., None] * light_diffuse * material \
            + spec[..., None] * specular_m
        expect = np.clip(expect, 0, 1) * 255
        centre = img[N // 2, N // 2]
        ref.check(np.all(np.abs(centre - expect[N // 2, N // 2]) <= 2),
                  f"light {light}: centre {centre} against {expect[N // 2, N // 2].round(1)}")
        core = r2 < 0.9 ** 2
        diff = np.abs(img - expect)[core]
        ref.check(diff.mean() <= 1.5 and np.percentile(diff, 99) <= 6,
                  f"light {light}: disc differs by {diff.mean():.2f} on average, {np.percentile(diff, 99):.1f} at 99%")
        background = img[0, 0]
        drawn = np.any(np.abs(img - background) > 0, axis=-1)
        radius = N / 2.4
        row, col = drawn[N // 2], drawn[:, N // 2]
        for what, line in (("across", row), ("down", col)):
            idx = np.nonzero(line)[0]
            ref.check(abs((idx[-1] - idx[0] + 1) / 2 - radius) <= 1,
                      f"light {light}: silhouette {what} {(idx[-1] - idx[0] + 1) / 2} px against {radius:.2f}")
        ref.check(abs(np.sqrt(drawn.sum() / np.pi) - radius) <= 1,
                  f"light {light}: disc area gives radius {np.sqrt(drawn.sum() / np.pi):.2f} against {radius:.2f}")
ref.finish()
