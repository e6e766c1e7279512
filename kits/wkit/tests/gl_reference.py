"""A lit GLU sphere rendered offscreen against the fixed-function lighting
formula in numpy: the centre pixel within 2 levels, every pixel of the disc
near the formula at its exact normal (the sphere is shaded at its vertices),
the silhouette the projected radius within 1 pixel.  The frame exported as
SVG (rendered by rsvg-convert), EPS (by ghostscript) and CGM (its cell array
read here) shows the same pixels."""
import os
import shutil
import struct
import subprocess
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


def cgm_cells(path):
    """The first cell array of a binary CGM (16-bit integer points, packed 8-bit direct colours) as an array."""
    b = open(path, "rb").read()
    i = 0
    while i + 2 <= len(b):
        head = struct.unpack(">H", b[i:i + 2])[0]
        i += 2
        n, params, more = head & 31, b"", False
        while True:
            if n == 31 or more:
                w = struct.unpack(">H", b[i:i + 2])[0]
                i += 2
                more, n = bool(w & 0x8000), w & 0x7FFF
            params += b[i:i + n]
            i += n + n % 2
            if not more:
                break
        if (head >> 12, (head >> 5) & 127) == (4, 9):
            nx, ny, prec, mode = struct.unpack(">hhhh", params[12:20])
            ref.check(prec == 0 and mode == 1, f"cell array precision {prec}, mode {mode}")
            row = nx * 3 + (nx * 3) % 2
            data = np.frombuffer(params[20:20 + row * ny], dtype=np.uint8).reshape(ny, row)[:, :nx * 3]
            return data.reshape(ny, nx, 3).astype(float)
    return None


def agrees(name, theirs, ours):
    """Channels within 8 on 99.5% of the pixels."""
    if not ref.check(theirs is not None and theirs.shape == ours.shape, f"{name}: no picture of {ours.shape}"):
        return
    share = np.mean(np.all(np.abs(theirs - ours) <= 8, axis=-1))
    ref.check(share >= 0.995, f"{name}: {share:.2%} of the pixels agree with the frame")


with tempfile.TemporaryDirectory() as tmp:
    out = os.path.join(tmp, "sphere.png")
    svg, eps, cgm = (os.path.join(tmp, "sphere" + e) for e in (".svg", ".eps", ".cgm"))
    ref.run_driver([out, N, 1, 1, 2, svg, eps, cgm])
    ours = np.asarray(Image.open(out).convert("RGB"), dtype=float)
    ref.check(ours.std() > 10, "the frame is blank")
    agrees("sphere.cgm", cgm_cells(cgm), ours)
    renders = {"rsvg-convert": ["rsvg-convert", "-b", "white", "-o", svg + ".png", svg],
               "gs": ["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dEPSCrop", "-sDEVICE=png16m", "-r72",
                      "-sOutputFile=" + eps + ".png", eps]}
    for tool, cmd in renders.items():
        if not shutil.which(tool):
            print(f"note: {tool} is not installed; {cmd[-1]} not rendered")
            continue
        r = subprocess.run(cmd, capture_output=True, text=True)
        if ref.check(r.returncode == 0, f"{tool}: {r.stderr.strip()}"):
            agrees(os.path.basename(cmd[-1]), np.asarray(Image.open(cmd[-1] + ".png").convert("RGB"), dtype=float),
                   ours)
ref.finish()
